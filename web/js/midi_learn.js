// MIDI learn: a control waits for the next controller moved on a device, and from then on that
// controller (on that device and channel) moves it. The mappings are the page's, not a
// sound's: they are kept with the settings. No DOM.

const kControlChange = 0xb0;
const kFirstChannelMode = 120; // controllers 120..127 are the channel's modes, never learned
export const kMaxMappings = 128;

// A mapping as kept: { device, channel (0..15), controller (0..119), param }.
export function validMapping(m, paramCount) {
  const whole = (v, low, high) => Number.isInteger(v) && v >= low && v <= high;
  return (
    m !== null &&
    typeof m === 'object' &&
    typeof m.device === 'string' &&
    whole(m.channel, 0, 15) &&
    whole(m.controller, 0, kFirstChannelMode - 1) &&
    whole(m.param, 0, paramCount - 1)
  );
}

// `mappings`: the kept list (changed in place); `onChange()` hears every change of it or of
// what is being learned.
export class MidiLearn {
  constructor(mappings, onChange = () => {}) {
    this.mappings = mappings;
    this.learning = -1; // the control waiting for a controller, -1 for none
    this.onChange = onChange;
  }

  start(param) {
    this.learning = param;
    this.onChange();
  }

  cancel() {
    if (this.learning < 0) return;
    this.learning = -1;
    this.onChange();
  }

  forget(param) {
    const kept = this.mappings.filter((m) => m.param !== param);
    this.mappings.splice(0, this.mappings.length, ...kept);
    this.onChange();
  }

  forgetAll() {
    this.mappings.length = 0;
    this.onChange();
  }

  // The mapping of control `param`, or undefined.
  of(param) {
    return this.mappings.find((m) => m.param === param);
  }

  // A message from `device`: returns the control index a learned controller moves (the
  // value is then data2), or -1 when the message is not one of them. While learning, the
  // first controller that is not a channel mode becomes the control's.
  receive(device, status, data1) {
    if ((status & 0xf0) !== kControlChange || data1 >= kFirstChannelMode) return -1;
    const channel = status & 0x0f;
    const same = (m) => m.device === device && m.channel === channel && m.controller === data1;
    if (this.learning >= 0) {
      const param = this.learning;
      // One controller moves one control, and one control has one controller.
      const kept = this.mappings.filter((m) => !same(m) && m.param !== param);
      kept.push({ device, channel, controller: data1, param });
      this.mappings.splice(0, this.mappings.length, ...kept.slice(-kMaxMappings));
      this.learning = -1;
      this.onChange();
      return param;
    }
    const mapping = this.mappings.find(same);
    return mapping ? mapping.param : -1;
  }
}
