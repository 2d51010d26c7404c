// OrderedIds keeps ids in the order they came, each once, through any mix of additions and
// removals: checked against a plain list doing the same, step by step.

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

#include "nodegraph/view/ordered_ids.hpp"

namespace nodegraph {
namespace {

TEST(OrderedIds, KeepsTheOrderAPlainListKeepsThroughAdditionsAndRemovals)
{
    // (ids to draw from, steps, share of removals): few ids, so most steps meet ones already in
    // or already out; many, so the gaps left by removals are closed again and again.
    struct Case {
        int ids;
        int steps;
        int removalsInTen;
    };
    for (const Case& c : {Case{5, 400, 5}, Case{200, 5000, 3}, Case{200, 5000, 7}, Case{3000, 20000, 5}}) {
        SCOPED_TRACE(testing::Message() << c.ids << " ids, " << c.removalsInTen << " removals in ten");
        QRandomGenerator random(c.ids * 31 + c.removalsInTen);
        OrderedIds ids;
        QStringList oracle;
        for (int step = 0; step < c.steps; ++step) {
            const QString id = QString::number(random.bounded(c.ids));
            if (random.bounded(10) < c.removalsInTen) {
                EXPECT_EQ(ids.remove(id), oracle.removeOne(id));
            } else {
                ids.append(id);
                if (!oracle.contains(id))
                    oracle.append(id);
            }
            ASSERT_EQ(ids.size(), oracle.size());
            ASSERT_EQ(ids.contains(id), oracle.contains(id));
            if (step % 97 == 0) {
                ASSERT_EQ(ids.list(), oracle) << "after step " << step;
            }
        }
        EXPECT_EQ(ids.list(), oracle);
        ids.assign({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b")});
        EXPECT_EQ(ids.list(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    }
}

} // namespace
} // namespace nodegraph
