// The heap set up for image-sized values: buffers below the limit come from the heap and stay
// there once freed; allocator settings from the environment win.

#include "core/callableblock/image_heap.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

using namespace plexora::callable;

namespace {

/// Sets (or, with no value, removes) an environment variable for the test's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value)
        : m_name(name)
    {
        if (const char* before = std::getenv(name))
            m_before = before;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_before)
            setenv(m_name, m_before->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_before;
};

bool insideHeap(const void* begin, std::size_t size)
{
    return static_cast<const char*>(begin) + size <= static_cast<const char*>(sbrk(0));
}

} // namespace

TEST(ImageHeap, AllocatorSettingsFromTheEnvironmentAreTheUsers)
{
    struct Case {
        const char* name;
        const char* value;
        bool userSetting;
    };
    const Case cases[] = {
        {"MALLOC_TRIM_THRESHOLD_", "1048576", true},
        {"MALLOC_MMAP_THRESHOLD_", "1048576", true},
        {"MALLOC_TOP_PAD_", "0", true},
        {"GLIBC_TUNABLES", "glibc.malloc.trim_threshold=1048576", true},
        {"GLIBC_TUNABLES", "glibc.cpu.x86_rep_movsb_threshold=4096", false},
    };
    const char* const names[] = {"MALLOC_TRIM_THRESHOLD_", "MALLOC_MMAP_THRESHOLD_", "MALLOC_TOP_PAD_", "GLIBC_TUNABLES"};
    for (const Case& c : cases) {
        ScopedVariable noTrim(names[0], std::nullopt), noMmap(names[1], std::nullopt), noPad(names[2], std::nullopt),
            noTunables(names[3], std::nullopt);
        EXPECT_FALSE(environmentSetsHeapThresholds());
        ScopedVariable set(c.name, std::string(c.value));
        EXPECT_EQ(environmentSetsHeapThresholds(), c.userSetting) << c.name << '=' << c.value;
    }
}

TEST(ImageHeap, ImageBuffersBelowTheLimitAreReusedFromTheHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
    if (!keepImageBuffersInHeap())
        GTEST_SKIP() << "allocator settings come from the environment, or the C library is not glibc";
    // Above anything glibc would take from the heap by itself unless a buffer that large was freed.
    const std::size_t imageSize = 24u * 1024 * 1024;
    void* volatile image = std::malloc(imageSize);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(insideHeap(image, imageSize));
    const void* const heapEnd = sbrk(0);
    std::free(image);
    EXPECT_EQ(sbrk(0), heapEnd) << "the freed top went back to the system";

    // A buffer above the limit still gets its own mapping.
    void* volatile large = std::malloc(static_cast<std::size_t>(kHeapBufferLimit) + 1);
    ASSERT_NE(large, nullptr);
    EXPECT_FALSE(insideHeap(large, 1));
    std::free(large);
}
