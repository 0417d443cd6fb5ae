// SPDX-License-Identifier: MIT
#include "ui/run/run_state.hpp"

namespace anshou {

// Looks up one move of a run and keeps nothing between calls, so the caller holds the current
// state and passes it in each time. A returned state equal to the one passed in is an accepted
// event, unlike nullopt, which is a refusal. canStop counts only in Running.
std::optional<RunState> nextRunState(RunState state, RunEvent event, bool canStop) {
    using S = RunState;
    using E = RunEvent;
    switch (state) {
        case S::Running:
            if (event == E::Cancel && canStop) return S::Stopping;
            if (event == E::Close) return canStop ? S::Stopping : S::Waiting;
            if (event == E::WorkEnd) return S::Ended;
            break;
        case S::Stopping:
        case S::Waiting:
            // A second close only adds windows to close; the clock keeps the first.
            if (event == E::Close) return state;
            if (event == E::Stalled) return S::AskingToLeave;
            if (event == E::WorkEnd) return S::Ended;
            break;
        case S::AskingToLeave:
            if (event == E::Close) return state;
            if (event == E::Wait) return S::Declined;
            if (event == E::Leave) return S::Leaving;
            if (event == E::WorkEnd) return S::EndAwaitsAnswer;
            break;
        case S::EndAwaitsAnswer:
            if (event == E::Close) return state;
            // Both answers give Ended, since the work is already over.
            if (event == E::Wait || event == E::Leave) return S::Ended;
            break;
        case S::Declined:
            // Stalled is refused here until a new Close comes: Declined, Close, Stalled goes
            // through OfferDue to AskingToLeave.
            if (event == E::Close) return S::OfferDue;
            if (event == E::WorkEnd) return S::Ended;
            break;
        case S::OfferDue:
            if (event == E::Close) return state;
            if (event == E::Stalled) return S::AskingToLeave;
            if (event == E::WorkEnd) return S::Ended;
            break;
        case S::Leaving:
            // Even a Close is refused from here on.
            if (event == E::WorkEnd) return S::Ended;
            break;
        case S::Ended:
            break;
    }
    return std::nullopt;
}

}  // namespace anshou
