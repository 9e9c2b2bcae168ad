/*
 * Adds the fields of a failure to a JSON object the caller has begun, and returns that same object
 * so that calls can be chained. AddFailure writes the message and reason, then hands over to
 * AddServoLeft when the failure carries the servo's state. There a value that is not known is
 * written as null instead of being left out, so the set of keys stays the same.
 */
#include "cli/FailureJson.h"

#include "cli/FailureReasons.h"
#include "servo/SpeedTable.h"

namespace palvek::cli {

namespace {

const char* ProgressKey(OperationResult::Written written) {
  using Written = OperationResult::Written;
  switch (written) {
    case Written::Nothing:
      return "nothing";
    case Written::IdSent:
      return "id_sent";
    case Written::Id:
      return "id_written";
    case Written::RomSent:
      return "rom_sent";
    case Written::Rom:
      return "rom_written";
  }
  return "nothing";
}

constexpr const char* kNull = "null";

}  // namespace

JsonObject& AddFailure(JsonObject& json, const FailureOutcome& failure) {
  json.Add("error", failure.message).Add("reason", ReasonKey(failure.failure));
  // The write itself was made; only its check was not.
  if (failure.failure == Failure::VerifyNotMade) json.Add("result", "written");
  if (failure.left) AddServoLeft(json, *failure.left);
  return json;
}

JsonObject& AddServoLeft(JsonObject& json, const ServoLeft& left) {
  json.Add("write_progress", ProgressKey(left.written));
  if (left.now.id >= 0) {
    json.Add("servo_id", left.now.id);
  } else {
    // Null has to go in raw, since Add would write the string "null" in quotes.
    json.AddRaw("servo_id", kNull);
  }
  if (left.now.speedIndex >= 0) {
    json.Add("servo_speed", SpeedName(left.now.speedIndex));
  } else {
    json.AddRaw("servo_speed", kNull);
  }
  // This tests whether the answer is known, not what it is: a known false is written as false, and
  // an empty optional as null.
  if (left.romWritten) {
    json.Add("rom_written", *left.romWritten);
  } else {
    json.AddRaw("rom_written", kNull);
  }
  return json.Add("old_id", left.found.id).Add("old_speed", SpeedName(left.found.speedIndex));
}

}  // namespace palvek::cli
