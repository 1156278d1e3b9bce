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

// FNV-1a with 64 bits, as the stored sound in tests/golden/ is hashed: the state in two 32-bit
// halves, and the prime 2^40 + 435 applied as a multiply by 435 plus a shift by 40.
const kOffset64 = [0xcbf29ce4, 0x84222325];
const kPrimeLow = 435;

export class Fnv64 {
  constructor() {
    [this.high, this.low] = kOffset64;
    this.frames = 0;
  }

  add(values) {
    const bytes = new Uint8Array(values.buffer, values.byteOffset, values.byteLength);
    let { high, low } = this;
    for (let i = 0; i < bytes.length; ++i) {
      low = (low ^ bytes[i]) >>> 0;
      const product = low * kPrimeLow; // below 2^41: exact in a double
      const carry = Math.floor(product / 4294967296);
      high = (Math.imul(high, kPrimeLow) + carry + ((low << 8) >>> 0)) >>> 0;
      low = product >>> 0;
    }
    this.high = high;
    this.low = low;
    this.frames += values.length;
  }

  hex() {
    return this.high.toString(16).padStart(8, '0') + this.low.toString(16).padStart(8, '0');
  }
}
