// FNV-1a over the bytes of typed-array values, least significant byte first: the same hash
// the native reference prints.
const kOffset = 2166136261;
const kPrime = 16777619;

export class Fnv {
  constructor() {
    this.value = kOffset;
    this.frames = 0;
  }

  add(values) {
    const bytes = new Uint8Array(values.buffer, values.byteOffset, values.byteLength);
    let h = this.value;
    for (let i = 0; i < bytes.length; ++i) h = Math.imul(h ^ bytes[i], kPrime) >>> 0;
    this.value = h;
    this.frames += values.length;
  }

  hex() {
    return this.value.toString(16).padStart(8, '0');
  }
}
