// The plug-in's Instrument driven in process: the very object the plug-in's run() drives, behind
// the same port buffers and script runs as the lilv host. Its output is what the bundle must give.
#pragma once

#include <cstdint>
#include <vector>

#include "instrument.h"
#include "test_host.h"

class InProcessInstrument : public PortHost {
 public:
  explicit InProcessInstrument(int32_t rate, uint32_t unconnected = 0);
  ~InProcessInstrument() override;

  Instrument instrument;
  bool created = false;  // false when the heap refused the machine

 private:
  void ConnectTo(uint32_t port, void* data) override;
  void RunInstance(uint32_t frames) override;
};

// The script in runs of `block` frames at `rate`, through a fresh in-process Instrument.
std::vector<float> PlayInProcess(const Script& script, uint32_t block, int32_t rate);
