// Placeholder until the conversion pass lands.
#include "convert/conversion_pass.h"

namespace quorle {
IoOutcome ConversionPass(InputFile&, OutputFile&, const ConversionOptions&, std::int64_t,
                         std::int64_t, ProgressSink&) {
  return IoOutcome::readError;
}
}  // namespace quorle
