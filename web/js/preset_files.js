// A sound as a file and as a link: the page's preset file (JSON: a name and the six values),
// the fragment of a shared link, and an LV2 preset bundle for the plug-in. Each reader refuses
// what is not a sound in plain words (a SoundError) and changes nothing.
import { paramOptionName } from './offline.js';
import { tarFile } from './tar.js';

export const kPresetFormat = 'kx-vornelle preset';
const kPresetVersion = 1;
export const kMaxNameLength = 60;
const kMaxFileBytes = 16384; // a preset file is a few hundred bytes; anything far larger is not one
const kPluginUri = 'urn:kx:vornelle'; // the LV2 plug-in the bundle's preset applies to
const kUserPresetUri = 'urn:kx:vornelle:user-preset:';

export class SoundError extends Error {
  constructor(message) {
    super(message);
    this.name = 'SoundError';
  }
}

// A value's key in a file and a link: the parameter's option name, as songs and the LV2 ports
// spell it (waveform, strength, ...).
const keyOf = paramOptionName;

// A name as a user typed it: trimmed, one line, not too long; '' when nothing is left.
export function cleanName(name) {
  const line = String(name ?? '')
    .replace(/[\u0000-\u001f\u007f]+/g, ' ')
    .trim();
  // Whole characters, so a cut never splits one in two.
  return Array.from(line).slice(0, kMaxNameLength).join('').trim();
}

// The six values from `source` (a value per lower-case parameter name), each a whole number
// in its range, or a SoundError naming the first that is not.
function valuesFrom(source, params, what) {
  return params.map((p) => {
    const raw = source[keyOf(p)];
    if (raw === undefined || raw === null || raw === '') throw new SoundError(`${what} has no ${p.name}.`);
    const value = typeof raw === 'string' && /^-?\d+$/.test(raw) ? Number(raw) : raw;
    if (!Number.isInteger(value)) throw new SoundError(`${what}: ${p.name} "${raw}" is not a whole number.`);
    if (value < p.min || value > p.max) {
      throw new SoundError(`${what}: ${p.name} ${value} is outside ${p.min} to ${p.max}.`);
    }
    return value;
  });
}

export function presetJson(name, params, values) {
  const named = Object.fromEntries(params.map((p, i) => [keyOf(p), values[i]]));
  return `${JSON.stringify({ format: kPresetFormat, version: kPresetVersion, name: cleanName(name), values: named }, null, 2)}\n`;
}

// `text` of a preset file as { name, values }, or a SoundError.
export function readPresetJson(text, params) {
  const notOne = 'This file is not a kx vornelle preset';
  if (text.length > kMaxFileBytes) throw new SoundError(`${notOne}: it is far too large.`);
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    throw new SoundError(`${notOne}.`);
  }
  if (data === null || typeof data !== 'object' || data.format !== kPresetFormat) throw new SoundError(`${notOne}.`);
  if (data.version !== kPresetVersion) throw new SoundError(`This preset file is of a newer page (version ${data.version}).`);
  if (data.values === null || typeof data.values !== 'object') throw new SoundError(`${notOne}: it holds no values.`);
  const name = cleanName(data.name);
  if (!name) throw new SoundError('This preset file has no name.');
  return { name, values: valuesFrom(data.values, params, 'This preset') };
}

// The fragment of a link that opens the page with these values: "#waveform=9&strength=56…"
// (and the preset's name). A fragment never reaches a server, so the link opens offline too.
export function shareFragment(params, values, name = '') {
  const query = new URLSearchParams(params.map((p, i) => [keyOf(p), String(values[i])]));
  const clean = cleanName(name);
  if (clean) query.set('name', clean);
  return `#${query.toString()}`;
}

// A link's fragment as { name, values }, null when it holds no sound at all, or a SoundError.
export function readShareFragment(hash, params) {
  const query = new URLSearchParams(String(hash).replace(/^#/, ''));
  if (!params.some((p) => query.has(keyOf(p)))) return null;
  const source = Object.fromEntries(params.map((p) => [keyOf(p), query.get(keyOf(p))]));
  return { name: cleanName(query.get('name')), values: valuesFrom(source, params, 'This link’s sound') };
}

// A name as a file and URI part: lower-case letters, digits and dashes.
export function slugOf(name) {
  return (
    cleanName(name)
      .toLowerCase()
      .normalize('NFKD')
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-+|-+$/g, '') || 'preset'
  );
}

// Turtle's string: its quotes and backslashes escaped, nothing that ends a line.
const turtleString = (text) => `"${text.replace(/[\\"]/g, (c) => `\\${c}`)}"`;

const kPrefixes =
  '@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n' +
  '@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n' +
  '@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n';

// An LV2 preset bundle of one preset as a tar file: "tar -xf FILE -C ~/.lv2" unpacks
// kx-vornelle-SLUG.lv2 with its manifest and the preset, port symbols the parameters' symbols,
// as the plug-in's own presets are written. Returns { fileName, bytes }.
export function lv2PresetBundle(name, params, values) {
  const label = cleanName(name) || 'preset';
  const slug = slugOf(label);
  const uri = `${kUserPresetUri}${slug}`;
  const manifest =
    `${kPrefixes}<${uri}>\n\ta pset:Preset ;\n\tlv2:appliesTo <${kPluginUri}> ;\n\trdfs:seeAlso <${slug}.ttl> .\n`;
  const ports = params
    .map((p, i) => `\t\tlv2:symbol "${keyOf(p)}" ;\n\t\tpset:value ${values[i]}.0\n\t]`)
    .join(' , [\n');
  const preset =
    `${kPrefixes}<${uri}>\n\ta pset:Preset ;\n\tlv2:appliesTo <${kPluginUri}> ;\n\trdfs:label ${turtleString(label)} ;\n` +
    `\tlv2:port [\n${ports} .\n`;
  const bundle = `kx-vornelle-${slug}.lv2`;
  return {
    fileName: `${bundle}.tar`,
    bytes: tarFile([
      { name: `${bundle}/manifest.ttl`, text: manifest },
      { name: `${bundle}/${slug}.ttl`, text: preset },
    ]),
  };
}
