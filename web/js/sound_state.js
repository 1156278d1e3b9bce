// The sound the page plays: the six values, the preset they came from (if any), and the undo
// and redo of the last changes. No DOM: the page's controls and its tests drive it.

export const kUndoSteps = 50; // changes kept for Undo; the oldest go first
const kMergeMs = 800; // steps of one control this close together are one change (a held arrow key)

// `params` as the engine lists them. `onChange(index, value)` hears every value that moves;
// `onState()` hears when the preset, the modified mark or what Undo and Redo can do changes.
export class Sound {
  constructor(params, values, { onChange = () => {}, onState = () => {}, now = () => Date.now() } = {}) {
    this.params = params;
    this.values = params.map((p, i) => held(p, values?.[i] ?? p.default));
    this.preset = null; // { kind: 'factory' | 'user', name, values } the sound started from
    this.undoSteps = [];
    this.redoSteps = [];
    this.last = null; // { group, at } of the newest step, to merge a held key's steps into one
    this.gesture = null; // the drag under way, whose changes are one step
    this.gestureRecorded = false;
    this.onChange = onChange;
    this.onState = onState;
    this.now = now;
  }

  // Moves control `index` (held in its range and rounded); `group` names a gesture (a drag, a
  // key held) whose changes are one step of Undo. Returns the value taken.
  set(index, value, group = null) {
    const v = held(this.params[index], value);
    if (v === this.values[index]) return v;
    if (group !== null && group === this.gesture) {
      if (!this.gestureRecorded) this.record();
      this.gestureRecorded = true;
    } else {
      const at = this.now();
      if (!(group !== null && this.last?.group === group && at - this.last.at < kMergeMs)) this.record();
      this.last = { group, at };
    }
    this.apply(index, v);
    this.onState();
    return v;
  }

  // A gesture that lasts (a drag): its changes until end() are one step, however long it takes.
  begin(group) {
    this.gesture = group;
    this.gestureRecorded = false;
  }

  end() {
    this.gesture = null;
  }

  // All six at once (a preset, an imported or shared sound) as one step; `preset` is what the
  // sound now counts as (null for none).
  setAll(values, preset = this.preset) {
    const next = this.params.map((p, i) => held(p, values[i]));
    const same = next.every((v, i) => v === this.values[i]);
    if (!same) {
      this.record();
      this.last = null;
      next.forEach((v, i) => this.apply(i, v));
    }
    this.preset = preset;
    this.onState();
  }

  // Back to the preset's values, or the machine's defaults where none is chosen.
  reset() {
    this.setAll(this.preset ? this.preset.values : this.params.map((p) => p.default));
  }

  modified() {
    return this.preset !== null && this.preset.values.some((v, i) => v !== this.values[i]);
  }

  canUndo() {
    return this.undoSteps.length > 0;
  }

  canRedo() {
    return this.redoSteps.length > 0;
  }

  undo() {
    this.step(this.undoSteps, this.redoSteps);
  }

  redo() {
    this.step(this.redoSteps, this.undoSteps);
  }

  step(from, to) {
    const values = from.pop();
    if (!values) return;
    to.push(this.values.slice());
    this.last = null;
    values.forEach((v, i) => this.apply(i, v));
    this.onState();
  }

  record() {
    this.undoSteps.push(this.values.slice());
    if (this.undoSteps.length > kUndoSteps) this.undoSteps.shift();
    this.redoSteps = [];
  }

  apply(index, value) {
    if (this.values[index] === value) return;
    this.values[index] = value;
    this.onChange(index, value);
  }
}

function held(param, value) {
  const v = Math.round(Number(value));
  if (!Number.isFinite(v)) return param.default;
  return Math.min(param.max, Math.max(param.min, v));
}
