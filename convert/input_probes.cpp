// Placeholder until the probes land.
#include "convert/input_probes.h"

namespace quorle {
bool SauceProbe(InputFile&) { return false; }
CarriageReturnAnswer CarriageReturnProbe(InputFile&) { return CarriageReturnAnswer::readError; }
std::int64_t PipeCodeLocator(InputFile&, char, char) { return kCodeAbsent; }
}  // namespace quorle
