// The instrument's dials in headless Chromium: the keys, a drag of the mouse and of a finger,
// the wheel and a double click move them as a slider moves; each says what it does on hover or
// focus; and MIDI learn with a stand-in MIDI device: the next controller moved on the chosen
// device moves the control, CC 70..75 keep theirs unless learned away, and the mappings are
// remembered and forgotten.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { fakeMidiDevices, findChromium, openPage } from './browser.mjs';
import { need, site } from './paths.mjs';

const executablePath = findChromium();
const skip = executablePath ? false : 'no chromium on PATH (Debian: apt-get install chromium)';
const sessions = {};

before(async () => {
  if (skip) return;
  need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
  sessions.desktop = await openPage(executablePath, { viewport: { width: 1280, height: 800 } });
  sessions.phone = await openPage(executablePath, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
});

after(async () => {
  for (const session of Object.values(sessions)) await session.close();
});

// A fresh page with two stand-in MIDI devices.
async function freshPage(session) {
  const page = await session.newPage();
  await fakeMidiDevices(page);
  await page.goto(session.url);
  await page.evaluate(() => window.vornelle.ready);
  return page;
}

const value = (page, name) => page.evaluate((n) => window.vornelle.params().find((p) => p.name === n).value, name);

test('a dial takes the arrows, Page Up and Down, Home and End, held in its range', { skip }, async () => {
  const page = await freshPage(sessions.desktop);
  const dial = page.locator('#param-lowpass'); // 2..129, default 129
  await dial.focus();
  const rows = [
    // [key, Lowpass after it]
    ['ArrowUp', 129], // at the top already
    ['ArrowDown', 128],
    ['ArrowLeft', 127],
    ['ArrowRight', 128],
    ['PageDown', 120],
    ['PageUp', 128],
    ['Home', 2],
    ['ArrowDown', 2], // one past the bottom
    ['PageDown', 2],
    ['End', 129],
    ['ArrowRight', 129], // one past the top
  ];
  for (const [key, expected] of rows) {
    await page.keyboard.press(key);
    assert.equal(await value(page, 'Lowpass'), expected, key);
    assert.equal(await dial.getAttribute('aria-valuenow'), String(expected));
  }
  assert.equal(await dial.getAttribute('role'), 'slider');
  assert.deepEqual([await dial.getAttribute('aria-valuemin'), await dial.getAttribute('aria-valuemax')], ['2', '129']);
  assert.equal(await dial.getAttribute('aria-valuetext'), '128 bins', 'the machine’s text');
  assert.equal(await page.locator('#octave').textContent(), 'from C3', 'the arrows moved no octave');
  await page.close();
});

test('a dial follows a drag of the mouse, the wheel and a double click', { skip }, async () => {
  const page = await freshPage(sessions.desktop);
  const box = await page.locator('#param-waveform').boundingBox();
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y - 20, { steps: 5 });
  assert.equal(await value(page, 'Waveform'), 10, '2 px a step, upward raises');
  await page.mouse.move(x, y + 10, { steps: 5 });
  assert.equal(await value(page, 'Waveform'), 0, 'and downward lowers, to the bottom');
  await page.mouse.up();
  await page.mouse.wheel(0, -100);
  await page.waitForFunction(() => window.vornelle.params()[0].value === 4);
  await page.mouse.dblclick(x, y);
  assert.equal(await value(page, 'Waveform'), 0, 'a double click: the default');
  await page.evaluate(() => window.vornelle.setParam('strength', 10));
  const strength = await page.locator('#param-strength').boundingBox();
  await page.mouse.dblclick(strength.x + strength.width / 2, strength.y + strength.height / 2);
  assert.equal(await value(page, 'Strength'), 128);
  await page.close();
});

test('a dial follows a finger, and a finger held still opens its menu', { skip }, async () => {
  const page = await freshPage(sessions.phone);
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  const box = await page.locator('#param-shape').boundingBox(); // default 32
  const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
  await touch('touchStart', [{ x, y }]);
  for (let dy = 4; dy <= 40; dy += 4) await touch('touchMove', [{ x, y: y - dy }]);
  await touch('touchEnd', []);
  assert.equal(await value(page, 'Shape'), 52);
  assert.ok(await page.locator('#control-menu').isHidden(), 'a drag opens no menu');
  await touch('touchStart', [{ x, y }]);
  await page.locator('#control-menu').waitFor({ state: 'visible', timeout: 3000 });
  await touch('touchEnd', []);
  assert.equal(await page.locator('#menu-title').textContent(), 'Shape');
  assert.equal(await value(page, 'Shape'), 52, 'holding still moved nothing');
  await cdp.detach();
  await page.close();
});

test('each dial says what it does on hover and on focus, in the machine’s words', { skip }, async () => {
  const page = await freshPage(sessions.desktop);
  const params = await page.evaluate(() => window.vornelle.params().map((p) => [p.name.toLowerCase(), p.description]));
  for (const [name, description] of params) {
    assert.ok(description.length > 20, `${name} has a description`);
    const tip = page.locator(`#param-${name}-tip`);
    assert.equal(await tip.textContent(), description);
    assert.equal(await page.locator(`#param-${name}`).getAttribute('aria-describedby'), `param-${name}-tip`);
    await page.hover(`#param-${name}`);
    assert.ok(await tip.isVisible(), `${name}: shown on hover`);
  }
  await page.mouse.move(0, 0);
  await page.keyboard.press('Tab');
  while (!(await page.evaluate(() => document.activeElement.classList.contains('dial')))) await page.keyboard.press('Tab');
  const focused = await page.evaluate(() => document.activeElement.id);
  assert.ok(await page.locator(`#${focused}-tip`).isVisible(), `${focused}: shown on focus`);
  await page.close();
});

// The control menu of `dial` opened with a right click, and one of its items chosen.
async function choose(page, dial, item) {
  await page.click(dial, { button: 'right' });
  await page.locator('#control-menu').waitFor({ state: 'visible' });
  await page.click(item);
}

test('MIDI learn: the next controller on a device moves the control; CC 70..75 keep theirs', { skip }, async () => {
  const session = sessions.desktop;
  const page = await freshPage(session);
  await page.click('#start');
  await page.locator('#midi-choice').waitFor({ state: 'visible' });
  await choose(page, '#param-decay', '#menu-learn');
  assert.match(await page.locator('#param-decay').getAttribute('class'), /learning/);
  await page.evaluate(() => window.send(0, [0x90, 60, 100])); // a note is not learned
  await page.evaluate(() => window.send(0, [0x80, 60, 0]));
  await page.evaluate(() => window.send(0, [0xb2, 12, 127])); // CC 12 on channel 3
  assert.equal(await value(page, 'Decay'), 128, 'the controller moves it at once');
  assert.doesNotMatch(await page.locator('#param-decay').getAttribute('class'), /learning/);
  assert.equal(await page.locator('#param-decay .dial-badge').textContent(), 'CC 12');
  const rows = [
    // [device, message, Decay after it, why]
    [0, [0xb2, 12, 0], 0, 'the learned controller'],
    [1, [0xb2, 12, 127], 0, 'the same controller on another device'],
    [0, [0xb3, 12, 127], 0, 'on another channel'],
    [0, [0xb0, 74, 127], 128, 'CC 74 still moves Decay'],
  ];
  for (const [device, bytes, decay, why] of rows) {
    await page.evaluate(([d, b]) => window.send(d, b), [device, bytes]);
    assert.equal(await value(page, 'Decay'), decay, why);
  }
  // CC 70 moves Waveform until a control learns it; then it moves what learned it.
  await page.evaluate(() => window.send(0, [0xb0, 70, 127]));
  assert.equal(await value(page, 'Waveform'), 128);
  await choose(page, '#param-shape', '#menu-learn');
  await page.evaluate(() => window.send(0, [0xb0, 70, 0]));
  assert.equal(await value(page, 'Shape'), 1, 'CC 70 now moves Shape');
  assert.equal(await value(page, 'Waveform'), 128, 'and Waveform no more');
  // Escape stops a control waiting for a controller.
  await choose(page, '#param-release', '#menu-learn');
  await page.keyboard.press('Escape');
  await page.evaluate(() => window.send(0, [0xb0, 20, 0]));
  assert.equal(await value(page, 'Release'), 32, 'nothing learned');

  // Remembered with the settings, not with a sound.
  await page.selectOption('#preset', { label: 'Glass Bells' });
  await page.reload();
  await page.evaluate(() => window.vornelle.ready);
  await page.click('#start');
  await page.locator('#midi-choice').waitFor({ state: 'visible' });
  await page.evaluate(() => window.send(0, [0xb2, 12, 127]));
  assert.equal(await value(page, 'Decay'), 128, 'learned before the reload');
  await choose(page, '#param-decay', '#menu-forget');
  await page.evaluate(() => window.send(0, [0xb2, 12, 0]));
  assert.equal(await value(page, 'Decay'), 128, 'forgotten');
  assert.ok(await page.locator('#forget-midi').isVisible(), 'Shape still has one');
  await page.click('#forget-midi');
  await page.evaluate(() => window.send(0, [0xb0, 70, 0]));
  assert.equal(await value(page, 'Waveform'), 0, 'CC 70 back on Waveform');
  assert.ok(await page.locator('#forget-midi').isHidden());
  await page.evaluate(() => localStorage.clear());
  await page.close();
  assert.deepEqual(session.problems, []);
});

test('with one device chosen, learning listens to that device alone', { skip }, async () => {
  const page = await freshPage(sessions.desktop);
  await page.click('#start');
  await page.locator('#midi-choice').waitFor({ state: 'visible' });
  await page.selectOption('#midi-device', 'b');
  await choose(page, '#param-strength', '#menu-learn');
  await page.evaluate(() => window.send(0, [0xb0, 30, 0]));
  assert.equal(await value(page, 'Strength'), 128, 'device A is not listened to');
  await page.evaluate(() => window.send(1, [0xb0, 31, 0]));
  assert.equal(await value(page, 'Strength'), 0, 'device B’s controller learned');
  await page.evaluate(() => localStorage.clear());
  await page.close();
});
