// A JACK client for the jalv test: plays MIDI note 57 at full velocity into an LV2 host's
// instrument, records what the instrument sends back and checks its level and pitch. On a
// loaded machine a cycle can be skipped (an xrun) and its note lost, and a new connection may
// take a cycle or more to carry events, so the note is sent again until its sound comes back.
// With `listen` it sends nothing and waits for the note 57 someone else plays (the window's
// keyboard). Exit 0 when it sounds at 220 Hz, 1 when it sounds wrong or not at all, 77 when no
// JACK server can be joined.
//   jack_note_probe HOST_CLIENT_NAME [listen]
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSkip = 77;
constexpr unsigned char kKey = 57;  // the machine's octave 4, semitone 10: 220 Hz
constexpr double kExpectedHz = 220.0;
constexpr double kPitchTolerance = 0.01;  // 1 %: zero crossings over half a second
constexpr float kLeastPeak = 0.2f;        // one voice at velocity 127 swings about +-0.5
constexpr float kSoundThreshold = 0.01f;  // where the note's sound is taken to begin
constexpr double kMeasureSeconds = 0.5;   // recorded from the note's first sound on
constexpr double kResendSeconds = 0.25;   // silence after a note that counts as a lost note
constexpr int kWaitSteps = 600;           // 50 ms each: thirty seconds for ports and recording

struct Probe {
  jack_port_t* notes = nullptr;
  jack_port_t* sound = nullptr;
  std::vector<float> recording;
  size_t recorded = 0;
  jack_nframes_t resendFrames = 0;
  jack_nframes_t sinceNote = 0;  // frames since the last note-on; 0 before the first
  bool noteSent = false;
  bool listen = false;  // another plays the note
  // Listening, sound counts only after this much silence, so that a note still sounding from
  // before is not taken for the one awaited.
  jack_nframes_t quietNeeded = 0;
  jack_nframes_t quiet = 0;
  bool heard = false;
  std::atomic<bool> armed{false};
  std::atomic<bool> full{false};
  std::atomic<bool> released{false};  // the probe's own note let go once recorded
};

int Process(jack_nframes_t frames, void* data) {
  Probe* p = static_cast<Probe*>(data);
  void* midi = jack_port_get_buffer(p->notes, frames);
  jack_midi_clear_buffer(midi);
  const float* in = static_cast<const float*>(jack_port_get_buffer(p->sound, frames));
  if (!p->armed.load()) return 0;
  if (p->full.load()) {
    if (!p->listen && !p->released.load()) {
      const unsigned char off[3] = {0x80, kKey, 0};
      jack_midi_event_write(midi, 0, off, sizeof off);
      p->released.store(true);
    }
    return 0;
  }
  if (p->listen && p->quiet < p->quietNeeded) {
    bool silent = true;
    for (jack_nframes_t i = 0; i < frames && silent; ++i)
      silent = std::fabs(in[i]) < kSoundThreshold;
    p->quiet = silent ? p->quiet + frames : 0;
    return 0;
  }
  jack_nframes_t from = 0;
  if (!p->heard) {
    if (!p->listen && (!p->noteSent || p->sinceNote >= p->resendFrames)) {
      const unsigned char on[3] = {0x90, kKey, 127};
      jack_midi_event_write(midi, 0, on, sizeof on);
      p->noteSent = true;
      p->sinceNote = 0;
    }
    p->sinceNote += frames;
    while (from < frames && std::fabs(in[from]) < kSoundThreshold) ++from;
    p->heard = from < frames;
  }
  if (!p->heard) return 0;
  for (jack_nframes_t i = from; i < frames && p->recorded < p->recording.size(); ++i) {
    p->recording[p->recorded++] = in[i];
  }
  if (p->recorded == p->recording.size()) p->full.store(true);
  return 0;
}

bool WaitFor(const std::atomic<bool>& flag) {
  for (int i = 0; i < kWaitSteps && !flag.load(); ++i) usleep(50000);
  return flag.load();
}

// Upward zero crossings, placed between samples by straight-line interpolation.
double Pitch(const std::vector<float>& x, size_t from, size_t to, double rate) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * rate / (last - first);
}

}  // namespace

int main(int argc, char** argv) {
  const bool listen = argc == 3 && std::string(argv[2]) == "listen";
  if (argc != 2 && !listen) {
    std::fprintf(stderr, "usage: %s HOST_CLIENT_NAME [listen]\n", argv[0]);
    return 2;
  }
  const std::string host = argv[1];
  jack_status_t status;
  jack_client_t* client = jack_client_open("vornelle_probe", JackNoStartServer, &status);
  if (client == nullptr) {
    std::printf("SKIP: no JACK server to join (status 0x%x)\n", static_cast<unsigned>(status));
    return kSkip;
  }
  Probe p;
  p.listen = listen;
  p.released.store(listen);
  const double rate = jack_get_sample_rate(client);
  p.recording.assign(static_cast<size_t>(kMeasureSeconds * rate), 0.0f);
  p.resendFrames = static_cast<jack_nframes_t>(kResendSeconds * rate);
  p.quietNeeded = p.resendFrames;
  p.notes = jack_port_register(client, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  p.sound = jack_port_register(client, "sound", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, Process, &p);
  if (p.notes == nullptr || p.sound == nullptr || jack_activate(client) != 0) {
    std::printf("SKIP: the probe cannot take part in the JACK graph\n");
    jack_client_close(client);
    return kSkip;
  }

  const std::string midiIn = host + ":midi_in";
  const std::string out = host + ":out";
  bool connected = false;
  for (int i = 0; i < kWaitSteps && !connected; ++i) {
    connected = jack_port_by_name(client, midiIn.c_str()) != nullptr &&
                jack_port_by_name(client, out.c_str()) != nullptr;
    if (!connected) usleep(50000);
  }
  if (!connected || jack_connect(client, jack_port_name(p.notes), midiIn.c_str()) != 0 ||
      jack_connect(client, out.c_str(), jack_port_name(p.sound)) != 0) {
    // The server runs and the host was started: a host without the ports has not loaded the
    // plug-in, which is a failure, not a reason to skip.
    std::printf("FAIL: %s's ports %s and %s did not appear\n", host.c_str(), midiIn.c_str(),
                out.c_str());
    jack_client_close(client);
    return 1;
  }
  p.armed.store(true);
  const bool full = WaitFor(p.full) && WaitFor(p.released);
  jack_deactivate(client);
  jack_client_close(client);
  if (!full) {
    std::printf("FAIL: no sound came back from %s within thirty seconds\n", host.c_str());
    return 1;
  }

  float peak = 0.0f;
  for (float x : p.recording) peak = std::fmax(peak, std::fabs(x));
  const double hz = Pitch(p.recording, 0, p.recording.size(), rate);
  std::printf("%s played note %d %sat %.0f Hz: peak %.3f, pitch %.2f Hz (expected %.0f Hz)\n",
              host.c_str(), kKey, listen ? "from its window's keyboard " : "", rate, peak, hz,
              kExpectedHz);
  if (peak < kLeastPeak || std::fabs(hz - kExpectedHz) > kPitchTolerance * kExpectedHz) {
    std::printf("FAIL: the note sounds wrong\n");
    return 1;
  }
  return 0;
}
