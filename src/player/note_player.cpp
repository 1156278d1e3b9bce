// Timed MIDI notes and controllers to the machine's parameter writes.
#include "player/note_player.h"

#include "machine/param_table.h"
#include "player/midi_mapping.h"

namespace {

constexpr int32_t kNoTrack = -1;

constexpr int32_t kPedalDown = 64;  // pedal values 64..127 hold the notes

// Both indexes are checked because NoteOn and NoteOff use them directly on the channels and
// orphanOffs arrays.
bool ValidNote(int32_t channel, int32_t key) {
  return channel >= 0 && channel < kMidiChannels && key >= 0 && key < kMidiNotes;
}

}  // namespace

MessageEffect EffectOf(uint8_t status, uint8_t data1, uint8_t data2) {
  // ORing the two data bytes lets one test find a top bit set in either, so 0x3C with 0x80 is
  // rejected.
  if (!(status & kStatusBit) || ((data1 | data2) & kStatusBit)) return MessageEffect::kNone;
  switch (status & kStatusKindMask) {
    case kNoteOffStatus:
    case kNoteOnStatus:
      return MessageEffect::kNow;
    case kControllerStatus:
      break;
    default:
      return MessageEffect::kNone;
  }
  switch (data1) {
    case kVolumeController:
    case kExpressionController:
      return MessageEffect::kLater;
    case kSustainController:
    case kAllSoundOffController:
    case kResetControllersController:
    case kAllNotesOffController:
      return MessageEffect::kNow;
    default:
      return SoundControllerParam(data1) >= 0 ? MessageEffect::kNow : MessageEffect::kNone;
  }
}

int32_t SoundControllerParam(int32_t controller) {
  const int32_t index = controller - kFirstSoundController;
  // Controller 70 gives index 0 and 75 gives 5; 69 gives -1 and 76 gives 6, and both fall outside
  // and return -1.
  return index >= 0 && index < kGlobalParamCount ? index : -1;
}

void NotePlayer::Init(const ParameterSpec* const* params, int32_t tracksInUse, int32_t tickLength,
                      uint8_t startVolume) {
  for (int32_t i = 0; i < kParamCount; ++i) specs[i] = *params[i];
  trackCount = tracksInUse < 1 ? 1 : (tracksInUse > kVoices ? kVoices : tracksInUse);
  samplesPerTick = tickLength;
  order = 0;
  stats = PlayerStats{};
  // With every freedOrder at 0, the first notes tie in ChooseTrack and take tracks from index 0
  // upward.
  for (PlayerTrack& s : trackUse) s = PlayerTrack{TrackState::kFree, false, false, 0, 0, 0, 0};
  for (Channel& c : channels) c = Channel{false, startVolume, kFullExpression};
  for (auto& channel : orphanOffs) {
    for (uint16_t& n : channel) n = 0;
  }
  // Runs last: it counts busy tracks, which needs trackCount, trackUse and stats already set.
  BeginTick();
}

void NotePlayer::BeginTick() {
  // The clearing must come first; done after the loop, it would wipe the note offs just written
  // and their written flags.
  ClearWrites();
  for (int32_t t = 0; t < kVoices; ++t) WriteWaitingOff(t);
}

void NotePlayer::ClearWrites() {
  global = GlobalParams{kNoValue, kNoValue, kNoValue, kNoValue, kNoValue, kNoValue};
  for (TrackParams& p : tracks) p = TrackParams{kNoNote, kNoValue, kNoValue};
  // Only the per-tick flag is reset. Held and ending notes keep their state, so a note can outlast
  // the tick it started in.
  for (PlayerTrack& s : trackUse) s.written = false;
  NoteTrackUse();
}

void NotePlayer::WriteWaitingOff(int32_t t) {
  if (trackUse[t].state != TrackState::kEnding) return;
  WriteOff(t, 0);
  NoteTrackUse();
}

void NotePlayer::SetGlobal(int32_t index, uint8_t value) {
  if (index >= 0 && index < kGlobalParamCount) global.*kGlobalFields[index] = value;
}

void NotePlayer::NoteOn(int32_t channel, int32_t key, int32_t velocity, int64_t offset) {
  if (!ValidNote(channel, key)) return;
  if (velocity <= 0) {
    NoteOff(channel, key, offset);
    return;
  }
  // The range is tested before a track is chosen, so a note the machine cannot play steals nothing
  // and leaves no orphan off behind.
  const uint8_t note = NoteByte(key);
  if (!NoteInRange(note, specs[kParamNoteIndex])) {
    ++stats.skipped;
    return;
  }
  // Volume and expression are applied once, here; a later change of either does not alter notes
  // already sounding.
  velocity = ChannelVelocity(velocity, channels[channel].volume, channels[channel].expression);
  // A note the pedal holds restarts where it sounds, unless its track already carries this
  // tick's write (its own note-on), which the new one must not replace.
  int32_t t = OldestHeld(channel, key, true);
  if (t == kNoTrack || trackUse[t].written) {
    t = ChooseTrack();
    const PlayerTrack& s = trackUse[t];
    // Stealing an ending track also drops its waiting off: the state becomes held below, and
    // WriteWaitingOff then finds nothing to write.
    if (s.state != TrackState::kFree) {
      ++stats.stolen;
      // A held note's own off is still to come; an ending one, or one the pedal holds, has
      // had it already.
      if (s.state == TrackState::kHeld && !s.sustained) ++orphanOffs[s.channel][s.key];
    }
  }
  PlayerTrack& s = trackUse[t];
  // Velocity and delay are written with every note, since ApplyParameters would otherwise reuse
  // the voice's last velocity and a delay of 0.
  tracks[t] = TrackParams{note, VelocityByte(velocity, specs[kParamVelocity]),
                          DelayByte(offset, samplesPerTick, specs[kParamDelay])};
  s.state = TrackState::kHeld;
  s.written = true;
  // A restarted pedal note has a key down again, so it must wait for a new note off.
  s.sustained = false;
  s.channel = static_cast<uint8_t>(channel);
  s.key = static_cast<uint8_t>(key);
  s.startOrder = ++order;
  ++stats.played;
  NoteTrackUse();
}

void NotePlayer::NoteOff(int32_t channel, int32_t key, int64_t offset) {
  if (!ValidNote(channel, key)) return;
  // Stolen notes are settled first. If a key is struck twice and its first note is stolen, the
  // count is 1: the first off lowers it to 0 and the second ends the note still sounding.
  if (orphanOffs[channel][key] > 0) {
    --orphanOffs[channel][key];
    return;
  }
  // Notes already marked sustained are passed over, so with two notes on one key a second off
  // reaches the second note.
  const int32_t oldest = OldestHeld(channel, key, false);
  if (oldest == kNoTrack) return;
  if (channels[channel].pedal) {
    trackUse[oldest].sustained = true;
    return;
  }
  EndNote(oldest, offset);
  NoteTrackUse();
}

void NotePlayer::ControlChange(int32_t channel, int32_t controller, int32_t value, int64_t offset) {
  if (channel < 0 || channel >= kMidiChannels || value < 0 || value > kMidiDataMax) return;
  Channel& c = channels[channel];
  switch (controller) {
    case kVolumeController:
      c.volume = static_cast<uint8_t>(value);
      return;
    case kExpressionController:
      c.expression = static_cast<uint8_t>(value);
      return;
    case kSustainController:
      if (value >= kPedalDown) {
        c.pedal = true;
      } else {
        PedalUp(channel, offset);
      }
      return;
    case kResetControllersController:
      // As MIDI's recommended practice has it: volume is a setting the player keeps.
      PedalUp(channel, offset);
      c.expression = kFullExpression;
      return;
    case kAllSoundOffController:
    case kAllNotesOffController:
      for (int32_t t = 0; t < trackCount; ++t) {
        // Ending tracks are left alone because their off is already waiting; sustained notes are
        // held too, so they end even while the pedal stays down.
        if (trackUse[t].state == TrackState::kHeld && trackUse[t].channel == channel)
          EndNote(t, offset);
      }
      // Offs owed to stolen notes are forgotten too; a leftover count would swallow the off of a
      // later note on that key.
      for (uint16_t& n : orphanOffs[channel]) n = 0;
      NoteTrackUse();
      return;
    default:
      break;
  }
  const int32_t index = SoundControllerParam(controller);
  if (index >= 0) SetGlobal(index, ControllerByte(value, specs[index]));
}

void NotePlayer::Message(uint8_t status, uint8_t data1, uint8_t data2, int64_t offset) {
  if (EffectOf(status, data1, data2) == MessageEffect::kNone) return;
  const int32_t channel = status & kChannelMask;
  switch (status & kStatusKindMask) {
    case kNoteOnStatus:
      NoteOn(channel, data1, data2, offset);
      break;
    case kNoteOffStatus:
      NoteOff(channel, data1, offset);
      break;
    // EffectOf has already turned away every other kind, so only controllers arrive here.
    default:
      ControlChange(channel, data1, data2, offset);
      break;
  }
}

void NotePlayer::ReleaseAll(int64_t offset) {
  for (int32_t t = 0; t < trackCount; ++t) {
    if (trackUse[t].state == TrackState::kHeld) EndNote(t, offset);
  }
  for (auto& channel : orphanOffs) {
    for (uint16_t& n : channel) n = 0;
  }
  NoteTrackUse();
}

bool NotePlayer::OffsWaiting() const {
  for (int32_t t = 0; t < trackCount; ++t) {
    if (trackUse[t].state == TrackState::kEnding) return true;
  }
  return false;
}

int32_t NotePlayer::HeldTracks() const {
  int32_t n = 0;
  // Ending tracks count as well, since their note off has not been written yet.
  for (int32_t t = 0; t < trackCount; ++t) n += trackUse[t].state != TrackState::kFree;
  return n;
}

// A free track that has no write this tick, the one freed longest ago; failing that, a free
// track written this tick (its note off gives way to the new note); failing that, the oldest
// sounding note is stolen, preferring one whose note-on is not this tick's write.
int32_t NotePlayer::ChooseTrack() const {
  int32_t best = kNoTrack;
  int32_t rank = 0;
  for (int32_t t = 0; t < trackCount; ++t) {
    const PlayerTrack& s = trackUse[t];
    const bool isFree = s.state == TrackState::kFree;
    // Ranks run from 4 (free, unwritten) through 3 (free, written) and 2 (sounding, unwritten) to
    // 1 (sounding, written). A higher rank wins whatever the age; within a rank the smaller order
    // number wins, and a full tie keeps the lower track.
    const int32_t r = isFree ? (s.written ? 3 : 4) : (s.written ? 1 : 2);
    const int64_t age = isFree ? s.freedOrder : s.startOrder;
    // Ages are compared only at equal rank, so both sides use the same field: freedOrder for ranks
    // 3 and 4, startOrder for 1 and 2.
    const int64_t bestAge =
        best == kNoTrack ? 0 : (rank >= 3 ? trackUse[best].freedOrder : trackUse[best].startOrder);
    if (best == kNoTrack || r > rank || (r == rank && age < bestAge)) {
      best = t;
      rank = r;
    }
  }
  return best;
}

int32_t NotePlayer::OldestHeld(int32_t channel, int32_t key, bool sustained) const {
  int32_t oldest = kNoTrack;
  for (int32_t t = 0; t < trackCount; ++t) {
    const PlayerTrack& s = trackUse[t];
    if (s.state != TrackState::kHeld || s.sustained != sustained || s.channel != channel ||
        s.key != key) {
      continue;
    }
    if (oldest == kNoTrack || s.startOrder < trackUse[oldest].startOrder) oldest = t;
  }
  return oldest;
}

void NotePlayer::EndNote(int32_t t, int64_t offset) {
  trackUse[t].sustained = false;
  if (trackUse[t].written) {
    // Its note-on is this tick's write; an off now would replace it and the note would never
    // sound. It ends at the start of the next tick instead.
    trackUse[t].state = TrackState::kEnding;
    return;
  }
  WriteOff(t, offset);
}

void NotePlayer::WriteOff(int32_t t, int64_t offset) {
  // The velocity stays at its no-value marker, so the voice keeps the one it has.
  tracks[t] =
      TrackParams{kNoteOff, kNoValue, DelayByte(offset, samplesPerTick, specs[kParamDelay])};
  trackUse[t].state = TrackState::kFree;
  // The track is free yet written: ChooseTrack then takes it only when no unwritten free track is
  // left, because a new note would replace this off.
  trackUse[t].written = true;
  trackUse[t].sustained = false;
  // Starts and frees draw on one counter, so no two events share a number.
  trackUse[t].freedOrder = ++order;
}

void NotePlayer::PedalUp(int32_t channel, int64_t offset) {
  Channel& c = channels[channel];
  // Notes become sustained only while the pedal is down, so with it up there is nothing to end.
  if (!c.pedal) return;
  c.pedal = false;
  for (int32_t t = 0; t < trackCount; ++t) {
    if (trackUse[t].state == TrackState::kHeld && trackUse[t].sustained &&
        trackUse[t].channel == channel) {
      EndNote(t, offset);
    }
  }
  NoteTrackUse();
}

void NotePlayer::NoteTrackUse() {
  int32_t busy = 0;
  for (int32_t t = 0; t < trackCount; ++t) {
    // A track freed in this tick still counts, because its note off occupies the track's one
    // write.
    busy += trackUse[t].state != TrackState::kFree || trackUse[t].written;
  }
  if (busy > stats.peakTracks) stats.peakTracks = busy;
}
