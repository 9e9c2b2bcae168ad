// A failure as palvekctl's JSON tells it: its message and reason, and for a write that had found
// its servo, what the servo was left with, so that a script need not parse the message.
#pragma once

#include "cli/Json.h"
#include "servo/Failures.h"

namespace palvek::cli {

// Adds "error" and "reason", "result": "written" for a write whose check read could not be
// made, and the fields of AddServoLeft when the failure has them.
JsonObject& AddFailure(JsonObject& json, const FailureOutcome& failure);

// "write_progress" (how far the write got: nothing, id_sent, id_written, rom_sent,
// rom_written), "servo_id" and "servo_speed" (what the servo answers to now; null where it is
// the old or the new one, not known which), "rom_written" (true, false or null: not known), and
// "old_id" and "old_speed" (the servo as the write found it).
JsonObject& AddServoLeft(JsonObject& json, const ServoLeft& left);

}  // namespace palvek::cli
