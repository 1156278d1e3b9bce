// The page laid out for playing, in headless Chromium on a desktop (1280 x 800) and a phone
// (390 x 844, and held sideways): the dials and the keyboard on the first screen, touch targets
// of 44 px, nothing moving under the first tap, no accessibility violation that axe-core finds
// before or after the sound starts, and the page before Start small enough to load on a phone.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { findChromium, openPage } from './browser.mjs';
import { need, repo, site } from './paths.mjs';

const executablePath = findChromium();
const skip = executablePath ? false : 'no chromium on PATH (Debian: apt-get install chromium)';
const axePath = path.join(repo, 'web/node_modules/axe-core/axe.min.js');
const kMinTarget = 44; // px, both ways
const kMaxPageBytes = 450 * 1024; // what the page loads before Start, 450 KiB

const kScreens = {
  desktop: { viewport: { width: 1280, height: 800 } },
  phone: { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true },
  sideways: { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true },
};
const sessions = {};

before(async () => {
  if (skip) return;
  need(path.join(site, 'index.html'), 'build it with cmake --preset web && cmake --build --preset web');
  need(axePath, 'run npm ci in web/');
  for (const [name, options] of Object.entries(kScreens)) sessions[name] = await openPage(executablePath, options);
});

after(async () => {
  for (const session of Object.values(sessions)) await session.close();
});

async function freshPage(session) {
  const page = await session.newPage();
  await page.goto(session.url);
  await page.evaluate(() => window.vornelle.ready);
  return page;
}

// The boxes of what must be on the first screen, and where the first screen ends.
const firstScreen = (page) =>
  page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { top: r.top + scrollY, bottom: r.bottom + scrollY, left: r.left, right: r.right };
    };
    const one = (selector) => box(document.querySelector(selector));
    return {
      height: innerHeight,
      dials: [...document.querySelectorAll('#controls .dial')].map(box),
      keyboard: one('#keyboard'),
      whites: document.querySelectorAll('#keyboard .key.white').length,
      octave: [one('#octave-down'), one('#octave-up')],
      level: one('#level'),
      song: one('#song'),
    };
  });

test('the dials, the keyboard and its octave buttons are on the first screen; songs come below', { skip }, async (t) => {
  const rows = [
    // [screen, fewest white keys, the level on the first screen too]
    ['desktop', 22, true], // three octaves and the C above
    ['phone', 8, false], // an octave and the C above
    ['sideways', 8, false],
  ];
  for (const [screen, whites, level] of rows) {
    await t.test(screen, async () => {
      const page = await freshPage(sessions[screen]);
      const s = await firstScreen(page);
      const inside = (b) => b.top >= 0 && b.bottom <= s.height;
      assert.equal(s.dials.length, 6);
      s.dials.forEach((b, i) => assert.ok(inside(b), `dial ${i} within the first ${s.height} px (${b.bottom})`));
      assert.ok(inside(s.keyboard), `the keyboard within the first screen (${s.keyboard.bottom})`);
      s.octave.forEach((b) => assert.ok(inside(b), 'the octave buttons too'));
      assert.ok(s.whites >= whites, `${s.whites} white keys`);
      if (level) assert.ok(inside(s.level), `the level (${s.level.bottom})`);
      assert.ok(s.song.top >= s.keyboard.bottom, 'the Song panel below the keyboard');
      if (screen === 'desktop') {
        const width = s.keyboard.right - s.keyboard.left;
        assert.ok(width >= 1200, `the keyboard across the page (${width} px)`);
      }
      await page.close();
    });
  }
});

// Every button and control a finger can reach, as [name, width, height]: a file chooser by its
// label, a check box by the label around it. Piano keys keep a piano's proportions.
const targets = (page) =>
  page.evaluate(() => {
    const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
    const list = [];
    for (const e of document.querySelectorAll('button, select, input, a[href], [role=slider], label.button')) {
      const target = e.matches('input[type=file], input[type=checkbox]') ? e.closest('label') : e;
      if (!target || !shown(target) || target.closest('.visually-hidden')) continue;
      const r = target.getBoundingClientRect();
      list.push([target.id || target.textContent.trim().slice(0, 30), Math.round(r.width), Math.round(r.height)]);
    }
    return list;
  });

test('every button and control is at least 44 x 44 px, with the sound panels open', { skip }, async (t) => {
  for (const screen of Object.keys(kScreens)) {
    await t.test(screen, async () => {
      const page = await freshPage(sessions[screen]);
      await page.click('#start');
      await page.click('#more');
      await page.click('#save');
      await page.click('#share');
      const small = (await targets(page)).filter(([, w, h]) => w < kMinTarget || h < kMinTarget);
      assert.deepEqual(small, [], 'smaller than 44 px');
      await page.click('#help-open');
      const help = (await targets(page)).filter(([name]) => name === 'help-close');
      assert.deepEqual(help.filter(([, w, h]) => w < kMinTarget || h < kMinTarget), [], 'the help panel’s Close');
      await page.close();
    });
  }
});

test('nothing moves under the finger on the first tap, on a key or on Start', { skip }, async (t) => {
  // Every element's place, to the pixel's rounding (the meter's bar grows with the level).
  const places = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll('main *, header *')].map((e) => {
        if (e.getClientRects().length === 0 || e.closest('.message') || e.id === 'meter-bar') return null;
        const r = e.getBoundingClientRect();
        return `${e.id || e.className || e.tagName} ${Math.round(r.left)},${Math.round(r.top)}`;
      }),
    );
  const rows = [
    // [screen, what the first tap hits]
    ['desktop', '#keyboard .key.white >> nth=3'],
    ['phone', '#keyboard .key.white >> nth=3'],
    ['phone', '#start'],
    ['sideways', '#keyboard .key.white >> nth=2'],
  ];
  for (const [screen, where] of rows) {
    await t.test(`${screen}, ${where}`, async () => {
      const page = await freshPage(sessions[screen]);
      const before = await places(page);
      const box = await page.locator(where).boundingBox();
      const point = { x: box.x + box.width / 2, y: box.y + box.height * 0.8 };
      if (kScreens[screen].hasTouch) await page.touchscreen.tap(point.x, point.y);
      else await page.mouse.click(point.x, point.y);
      await page.waitForFunction(() => document.getElementById('start').textContent === 'Sound on');
      await page.waitForTimeout(200);
      // What is shown in both, where it was (a status line filling in is no move).
      const moved = (await places(page)).filter((p, i) => p !== null && before[i] !== null && p !== before[i]);
      assert.deepEqual(moved, [], 'places that changed');
      await page.evaluate(() => window.vornelle.panic());
      await page.close();
    });
  }
});

// axe-core's findings, rule by rule with the elements it names.
async function axeViolations(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

test('axe-core finds no violation, before and after Start, with the menus, the forms and the help open', { skip }, async (t) => {
  for (const screen of ['desktop', 'phone']) {
    await t.test(screen, async () => {
      const page = await freshPage(sessions[screen]);
      assert.deepEqual(await axeViolations(page), [], 'before Start');
      await page.click('#start');
      await page.waitForFunction(() => document.getElementById('start').textContent === 'Sound on');
      await page.click('#more');
      assert.deepEqual(await axeViolations(page), [], 'after Start, the sound panels open');
      await page.click('#param-decay', { button: 'right' });
      assert.deepEqual(await axeViolations(page), [], 'a dial’s menu open');
      await page.keyboard.press('Escape');
      await page.click('#save');
      assert.deepEqual(await axeViolations(page), [], 'the save form open');
      await page.click('#help-open');
      assert.deepEqual(await axeViolations(page), [], 'the help open');
      await page.close();
    });
  }
});

// The WCAG contrast of two CSS colours 'rgb(r, g, b)'.
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, bl] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map((c) => {
      const v = Number(c) / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('the unlit LIMIT label reads against its panel', { skip }, async () => {
  const { page } = sessions.desktop;
  const colours = await page.evaluate(() => {
    const clip = document.getElementById('clip');
    return { text: getComputedStyle(clip).color, panel: getComputedStyle(document.getElementById('level')).backgroundColor, lit: clip.classList.contains('on') };
  });
  assert.equal(colours.lit, false);
  const ratio = contrast(colours.text, colours.panel);
  assert.ok(ratio >= 4.5, `contrast ${ratio.toFixed(2)}:1`);
});

test('the page before Start stays under 450 KB as served', { skip }, async (t) => {
  const session = sessions.phone;
  // A context of its own: no service worker and no cache, every byte from the server.
  const context = await session.page.context().browser().newContext({ serviceWorkers: 'block' });
  const page = await context.newPage();
  const sizes = new Map();
  page.on('response', async (response) => {
    if (response.url().startsWith(session.url)) sizes.set(response.url(), (await response.body()).length);
  });
  await page.goto(session.url);
  await page.evaluate(() => window.vornelle.ready);
  await page.waitForLoadState('networkidle');
  const total = [...sizes.values()].reduce((a, b) => a + b, 0);
  t.diagnostic(`the page before Start: ${(total / 1024).toFixed(1)} KiB in ${sizes.size} files`);
  assert.ok(total < kMaxPageBytes, `${total} bytes`);
  assert.ok(sizes.has(`${session.url}vornelle.wasm`), 'the machine counted');
  await context.close();
});
