// Draws the page's PNG icons (192 and 512 pixels, for home screens that want PNG) from
// icon.svg in Debian's headless chromium: `node web/icons/make_icons.mjs`. Run it after
// changing icon.svg and commit what it writes.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

import { findChromium } from '../test/browser.mjs';

const kSizes = [192, 512];
const here = path.dirname(fileURLToPath(import.meta.url));
const svg = readFileSync(path.join(here, 'icon.svg'), 'utf8');
const browser = await chromium.launch({ executablePath: findChromium(), headless: true });
for (const size of kSizes) {
  const page = await browser.newPage({ viewport: { width: size, height: size } });
  await page.setContent(`<body style="margin:0">${svg.replace('<svg ', `<svg width="${size}" height="${size}" `)}</body>`);
  await page.screenshot({ path: path.join(here, `icon-${size}.png`), omitBackground: true });
  await page.close();
}
await browser.close();
