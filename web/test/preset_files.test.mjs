// A sound as a file and as a link under node, with the module's parameters: the preset file and the link's fragment read
// back what was written, and refuse what is not a sound with words that say why; the LV2
// bundle unpacks with tar into the files the plug-in's own presets are written as.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import {
  SoundError,
  cleanName,
  lv2PresetBundle,
  presetJson,
  readPresetJson,
  readShareFragment,
  shareFragment,
  slugOf,
} from '../js/preset_files.js';
import { loadEngineSync } from '../js/engine.js';
import { native, need, site } from './paths.mjs';

// The machine's six, as the module lists them.
const wasm = need(path.join(site, 'vornelle.wasm'), 'build it with cmake --preset web && cmake --build --preset web');
const params = loadEngineSync(readFileSync(wasm)).params();
const values = [9, 56, 40, 64, 80, 100];
const ends = [0, 0, 2, 1, 0, 0];
const tops = [128, 128, 129, 128, 128, 127];

test('a preset file reads back its name and values, at both ends of every range', () => {
  for (const v of [values, ends, tops]) {
    assert.deepEqual(readPresetJson(presetJson('  Warm  pad ', params, v), params), { name: 'Warm  pad', values: v });
  }
});

test('a preset file that is not one, or holds a bad value, is refused in plain words', () => {
  const good = JSON.parse(presetJson('Pad', params, values));
  const edited = (change) => {
    const copy = structuredClone(good);
    change(copy);
    return JSON.stringify(copy);
  };
  const rows = [
    // [file's text, words]
    ['', /not a kx vornelle preset/],
    ['{"values": [1, 2', /not a kx vornelle preset/],
    ['[1, 2, 3]', /not a kx vornelle preset/],
    ['null', /not a kx vornelle preset/],
    [JSON.stringify({ ...good, format: 'other' }), /not a kx vornelle preset/],
    [edited((p) => (p.version = 2)), /newer page/],
    [edited((p) => delete p.values), /holds no values/],
    [edited((p) => (p.name = '   ')), /has no name/],
    [edited((p) => delete p.values.shape), /has no Shape/],
    [edited((p) => (p.values.lowpass = 1)), /Lowpass 1 is outside 2 to 129/],
    [edited((p) => (p.values.lowpass = 130)), /Lowpass 130 is outside 2 to 129/],
    [edited((p) => (p.values.release = 128)), /Release 128 is outside 0 to 127/],
    [edited((p) => (p.values.waveform = -1)), /Waveform -1 is outside/],
    [edited((p) => (p.values.decay = 3.5)), /Decay "3.5" is not a whole number/],
    [edited((p) => (p.values.decay = 'loud')), /Decay "loud" is not a whole number/],
    [' '.repeat(20000), /far too large/],
  ];
  for (const [text, words] of rows) {
    assert.throws(() => readPresetJson(text, params), (e) => e instanceof SoundError && words.test(e.message), text.slice(0, 60));
  }
});

test("a link's fragment opens its values and name; a link without a sound is none", () => {
  for (const v of [values, ends, tops]) {
    const hash = shareFragment(params, v, 'Glass & Bells #2');
    assert.deepEqual(readShareFragment(hash, params), { name: 'Glass & Bells #2', values: v });
  }
  assert.match(shareFragment(params, values), /^#waveform=9&strength=56&lowpass=40&shape=64&decay=80&release=100$/);
  assert.deepEqual(readShareFragment('#waveform=9&strength=56&lowpass=40&shape=64&decay=80&release=100', params).name, '');
  for (const hash of ['', '#', '#top', '#section=2']) assert.equal(readShareFragment(hash, params), null, hash);
});

test('a link with a bad or missing value is refused, naming it', () => {
  const rows = [
    ['#waveform=9&strength=56&lowpass=40&shape=64&decay=80', /no Release/],
    ['#waveform=9&strength=56&lowpass=1&shape=64&decay=80&release=100', /Lowpass 1 is outside 2 to 129/],
    ['#waveform=129&strength=56&lowpass=40&shape=64&decay=80&release=100', /Waveform 129 is outside 0 to 128/],
    ['#waveform=9&strength=56&lowpass=40&shape=0&decay=80&release=100', /Shape 0 is outside 1 to 128/],
    ['#waveform=9&strength=5.5&lowpass=40&shape=64&decay=80&release=100', /Strength "5.5" is not a whole number/],
    ['#waveform=9&strength=&lowpass=40&shape=64&decay=80&release=100', /no Strength/],
    ['#waveform=0x10&strength=5&lowpass=40&shape=64&decay=80&release=100', /Waveform "0x10"/],
  ];
  for (const [hash, words] of rows) {
    assert.throws(() => readShareFragment(hash, params), (e) => e instanceof SoundError && words.test(e.message), hash);
  }
});

test('names are one trimmed line of at most 60 characters; slugs are safe file names', () => {
  assert.equal(cleanName(' a\nb\tc '), 'a b c');
  assert.equal(cleanName('x'.repeat(60)), 'x'.repeat(60));
  assert.equal(cleanName('x'.repeat(61)).length, 60);
  assert.equal(cleanName('🎹'.repeat(61)), '🎹'.repeat(60), 'characters, not halves of them');
  assert.equal(cleanName(undefined), '');
  const rows = [
    ['Glass Bells', 'glass-bells'],
    ['../../etc/passwd', 'etc-passwd'],
    ['Pad "2" ☃', 'pad-2'],
    ['☃', 'preset'],
  ];
  for (const [name, slug] of rows) assert.equal(slugOf(name), slug, name);
});

const hasTar = spawnSync('sh', ['-c', 'command -v tar']).status === 0;

test('the LV2 bundle unpacks with tar into a manifest and the preset, as the plug-in writes its own', { skip: hasTar ? false : 'no tar' }, (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), 'vornelle-lv2-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const { fileName, bytes } = lv2PresetBundle('Night "Drive"', params, values);
  assert.equal(fileName, 'kx-vornelle-night-drive.lv2.tar');
  assert.ok(lv2PresetBundle('Night "Drive"', params, values).bytes.every((b, i) => b === bytes[i]), 'the same bytes each time');
  const file = path.join(dir, fileName);
  writeFileSync(file, bytes);
  const lv2 = path.join(dir, 'lv2');
  mkdirSync(lv2);
  execFileSync('tar', ['-xf', file, '-C', lv2]);
  const bundle = path.join(lv2, 'kx-vornelle-night-drive.lv2');
  assert.deepEqual(readdirSync(bundle).sort(), ['manifest.ttl', 'night-drive.ttl']);
  const manifest = readFileSync(path.join(bundle, 'manifest.ttl'), 'utf8');
  assert.match(manifest, /<urn:kx:vornelle:user-preset:night-drive>\n\ta pset:Preset ;\n\tlv2:appliesTo <urn:kx:vornelle> ;\n\trdfs:seeAlso <night-drive.ttl> \./);
  const preset = readFileSync(path.join(bundle, 'night-drive.ttl'), 'utf8');
  assert.match(preset, /rdfs:label "Night \\"Drive\\"" ;/);
  const ports = [...preset.matchAll(/lv2:symbol "(\w+)" ;\n\t\tpset:value (\d+)\.0/g)].map((m) => [m[1], Number(m[2])]);
  assert.deepEqual(ports, params.map((p, i) => [p.symbol, values[i]]));
  const listed = execFileSync('tar', ['-tvf', file], { encoding: 'utf8' });
  assert.match(listed, /^drwxr-xr-x root\/root .* kx-vornelle-night-drive\.lv2\/$/m, 'its folder first');
  // Beside the plug-in's bundle, LV2's own library lists it among the plug-in's presets.
  const plugin = path.resolve(native, 'lv2');
  const lv2info = spawnSync('sh', ['-c', 'command -v lv2info']).status === 0;
  if (lv2info && existsSync(path.join(plugin, 'kx-vornelle.lv2/manifest.ttl'))) {
    const info = execFileSync('lv2info', ['urn:kx:vornelle'], { encoding: 'utf8', env: { ...process.env, LV2_PATH: `${plugin}:${lv2}` } });
    assert.match(info, /Presets:[\s\S]*Night "Drive"/);
  } else {
    t.diagnostic('lv2info or the built plug-in is missing: the bundle is not read by lilv');
  }
});
