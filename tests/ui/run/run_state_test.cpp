// SPDX-License-Identifier: MIT
// Every state of a run against every event, for a run that can stop and one
// that cannot: the moves listed here are allowed, every other is refused.

#include "ui/run/run_state.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

using namespace anshou;

namespace {

using S = RunState;
using E = RunEvent;

constexpr S kStates[] = {S::Running,  S::Stopping, S::Waiting, S::AskingToLeave, S::EndAwaitsAnswer,
                         S::Declined, S::OfferDue, S::Leaving, S::Ended};
constexpr E kEvents[] = {E::Cancel, E::Close, E::Stalled, E::Wait, E::Leave, E::WorkEnd};

struct Move {
    S from;
    E event;
    bool canStop;
};
bool operator<(const Move& a, const Move& b) {
    return std::tie(a.from, a.event, a.canStop) < std::tie(b.from, b.event, b.canStop);
}

// The moves a run may make; both kinds of run unless one is named.
std::map<Move, S> allowedMoves() {
    std::map<Move, S> moves;
    auto both = [&](S from, E event, S to) {
        moves[{from, event, true}] = to;
        moves[{from, event, false}] = to;
    };
    // キャンセル stops only a run that can stop; a close stops it, or waits.
    moves[{S::Running, E::Cancel, true}] = S::Stopping;
    moves[{S::Running, E::Close, true}] = S::Stopping;
    moves[{S::Running, E::Close, false}] = S::Waiting;
    both(S::Running, E::WorkEnd, S::Ended);
    for (S waiting : {S::Stopping, S::Waiting}) {
        both(waiting, E::Close, waiting);
        both(waiting, E::Stalled, S::AskingToLeave);
        both(waiting, E::WorkEnd, S::Ended);
    }
    both(S::AskingToLeave, E::Close, S::AskingToLeave);
    both(S::AskingToLeave, E::Wait, S::Declined);
    both(S::AskingToLeave, E::Leave, S::Leaving);
    both(S::AskingToLeave, E::WorkEnd, S::EndAwaitsAnswer);
    both(S::EndAwaitsAnswer, E::Close, S::EndAwaitsAnswer);
    both(S::EndAwaitsAnswer, E::Wait, S::Ended);
    both(S::EndAwaitsAnswer, E::Leave, S::Ended);
    // After いいえ nothing offers again until a later close or quit.
    both(S::Declined, E::Close, S::OfferDue);
    both(S::Declined, E::WorkEnd, S::Ended);
    both(S::OfferDue, E::Close, S::OfferDue);
    both(S::OfferDue, E::Stalled, S::AskingToLeave);
    both(S::OfferDue, E::WorkEnd, S::Ended);
    both(S::Leaving, E::WorkEnd, S::Ended);
    return moves;
}

}  // namespace

TEST(RunStateTest, EveryMoveIsAllowedOrRefusedAsTheTableSays) {
    const auto allowed = allowedMoves();
    int refused = 0;
    for (S from : kStates)
        for (E event : kEvents)
            for (bool canStop : {true, false}) {
                SCOPED_TRACE(testing::Message() << "state " << int(from) << ", event " << int(event)
                                                << (canStop ? ", can stop" : ", cannot stop"));
                const auto found = allowed.find({from, event, canStop});
                const std::optional<S> next = nextRunState(from, event, canStop);
                if (found == allowed.end()) {
                    EXPECT_FALSE(next.has_value());
                    ++refused;
                } else {
                    ASSERT_TRUE(next.has_value());
                    EXPECT_EQ(*next, found->second);
                }
            }
    // Every pair was walked: the listed moves and the refusals together.
    EXPECT_EQ(allowed.size() + refused, std::size(kStates) * std::size(kEvents) * 2);
}

// The ways through the table that the windows take, move by move.
TEST(RunStateTest, TheRunsThatEndTheirWayReachEnded) {
    struct Walk {
        const char* what;
        bool canStop;
        std::vector<E> events;
    };
    const Walk walks[] = {
        {"ran to its end", true, {E::WorkEnd}},
        {"cancelled", true, {E::Cancel, E::WorkEnd}},
        {"closed while it cannot stop", false, {E::Close, E::WorkEnd}},
        {"stalled, waited, ended", true, {E::Cancel, E::Stalled, E::Wait, E::WorkEnd}},
        {"ended with the offer up, then waited", false, {E::Close, E::Stalled, E::WorkEnd, E::Wait}},
        {"waited, closed again, asked again, waited",
         false,
         {E::Close, E::Stalled, E::Wait, E::Close, E::Stalled, E::Wait, E::WorkEnd}},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.what);
        S state = S::Running;
        for (E event : walk.events) {
            const auto next = nextRunState(state, event, walk.canStop);
            ASSERT_TRUE(next.has_value()) << "refused event " << int(event) << " in state " << int(state);
            state = *next;
        }
        EXPECT_EQ(state, S::Ended);
    }
}
