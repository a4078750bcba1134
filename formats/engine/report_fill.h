// What the JSON and XML readers share: a finding's fields, found by the
// reader's own getter, made into a Message the way every format's are.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "formats/engine/compiled.h"
#include "formats/engine/report.h"

namespace formats {

// The value a field has in the finding at hand; nullopt when none of its
// ways gives one (an empty value counts as none).
using FieldGetter = std::function<std::optional<std::string>(const Field&)>;

// Fills `m` from the finding; false when a [[drop]] says it is none.
bool FillFinding(const Compiled& c, const FieldGetter& get, Message* m);

}  // namespace formats
