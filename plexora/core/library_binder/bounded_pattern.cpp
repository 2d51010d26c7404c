#include "core/library_binder/bounded_pattern.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace plexora::binder {
namespace {

// Backtracking steps and nesting depth one match may use: a few milliseconds of work. Names of
// functions are short, so an ordinary pattern needs a tiny fraction of either.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;

std::string errorMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(code, buffer, sizeof buffer);
    return reinterpret_cast<const char*>(buffer);
}

} // namespace

BoundedPattern::BoundedPattern(const std::string& pattern)
    : m_pattern(pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
    if (!code)
        throw std::invalid_argument(errorMessage(error) + " at position " + std::to_string(offset));
    m_code.reset(code, pcre2_code_free);
}

BoundedPattern::Result BoundedPattern::matchAtStart(const std::string& subject) const
{
    std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(
        pcre2_match_context_create(nullptr), pcre2_match_context_free);
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(m_code.get(), nullptr), pcre2_match_data_free);
    if (!context || !data)
        throw std::bad_alloc();
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    const int result = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                   PCRE2_ANCHORED, data.get(), context.get());
    if (result >= 0)
        return Result::Match;
    if (result == PCRE2_ERROR_NOMATCH)
        return Result::NoMatch;
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT
        || result == PCRE2_ERROR_NOMEMORY)
        return Result::LimitReached;
    throw std::runtime_error("cannot match pattern '" + m_pattern + "': " + errorMessage(result));
}

} // namespace plexora::binder
