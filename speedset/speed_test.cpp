/*
 * Times the tree workload with the stopwatch and turns the reading into the delay factor and the
 * batch file's text.
 */
#include "speedset/speed_test.h"

#include "common/number_text.h"
#include "common/stopwatch.h"
#include "runtime/files.h"
#include "speedset/tree.h"

Real48 DelayFactor;

Real48 MeasuredSeconds() {
  const Real48 seconds = ElapsedSeconds();
  if (!Real48IsZero(seconds)) return seconds;
  return Real48Divide(Real48FromInteger(1), Real48FromInteger(10));
}

Real48 DelayFactorFor(Real48 seconds) { return Real48Divide(ReferenceSeconds, seconds); }

std::string BatchFileText(Real48 factor) {
  return "@Echo Off\r\nZanbrel.Exe " + TimeText(factor) + "\r\n";
}

void RunWorkload() {
  StartStopwatch();
  BuildTree();
  TreePrintAndFree(Root);
  // TreePrintAndFree has freed the nodes but leaves Root pointing at one, so it is cleared here.
  Root = nullptr;
  StopStopwatch();
}

void WriteBatchFile(Real48 factor) {
  const std::string text = BatchFileText(factor);
  ReplaceFile(BatchFileName, text.data(), static_cast<uint32_t>(text.size()));
}
