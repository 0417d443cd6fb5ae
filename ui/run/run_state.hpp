// SPDX-License-Identifier: MIT
#pragma once
// The states a run goes through and the moves between them, in one table.
// Plain C++: the run object (file_operation.cpp) asks nextRunState before
// each move and acts only on a move the table allows.

#include <optional>

namespace anshou {

enum class RunState {
    Running,          // the work goes; nothing is asked of it
    Stopping,         // a stop is asked (キャンセル, Escape, or a close of a run that can stop)
    Waiting,          // a close waits for a run that cannot stop (a load, an obliteration)
    AskingToLeave,    // the box offering to leave the program is up
    EndAwaitsAnswer,  // the work ended while that box was up; taken once it is answered
    Declined,         // the user chose to wait; a later close or quit offers again
    OfferDue,         // a later close or quit came: the next look offers again
    Leaving,          // the user chose to leave (the program ends; tests go on)
    Ended,            // the end is taken: the message, the continuation, the run goes
};

enum class RunEvent {
    Cancel,   // キャンセル or Escape
    Close,    // a window's close, the program's quit, the session's end
    Stalled,  // a stop or close not taken in time, or an offer due again
    Wait,     // いいえ to the offer
    Leave,    // はい to the offer
    WorkEnd,  // the worker's end reached the window's thread
};

// The state after event, or nothing where the table refuses it (the event
// then changes nothing). canStop: the run's kind lets it be cancelled.
std::optional<RunState> nextRunState(RunState state, RunEvent event, bool canStop);

}  // namespace anshou
