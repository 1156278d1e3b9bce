// The sound's bar: the factory presets and the user's own, the modified mark, Undo, Redo,
// Reset and Save; and the sound's files and link: share, download, open, the LV2 bundle.
import { clearMessage, showMessage } from './messages.js';
import {
  SoundError,
  cleanName,
  kMaxNameLength,
  lv2PresetBundle,
  presetJson,
  readPresetJson,
  readShareFragment,
  shareFragment,
  slugOf,
} from './preset_files.js';
import { kMaxUserPresets, loadUserPresets, saveUserPresets } from './settings.js';

const $ = (id) => document.getElementById(id);
const kFactory = 'f:';
const kUser = 'u:';
const kNone = '';

function download(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// `sound` the page's Sound; `factory` the engine's presets. Returns { update() } for the page
// to call on every state change of the sound, and openLink(hash) for a shared link.
export function setUpPresetBar(sound, params, factory) {
  const select = $('preset');
  const users = loadUserPresets(params);
  const nameOf = () => sound.preset?.name ?? '';

  function fillMenu() {
    select.textContent = '';
    select.append(new Option('no preset', kNone));
    const group = (label, list, prefix) => {
      const g = document.createElement('optgroup');
      g.label = label;
      list.forEach((p, i) => g.append(new Option(p.name, `${prefix}${prefix === kUser ? p.name : i}`)));
      select.append(g);
    };
    group('Factory', factory, kFactory);
    if (users.length > 0) group('Yours', users, kUser);
  }

  const chosenValue = () => {
    const p = sound.preset;
    if (!p) return kNone;
    if (p.kind === 'user') return users.some((u) => u.name === p.name) ? `${kUser}${p.name}` : kNone;
    const i = factory.findIndex((f) => f.name === p.name);
    return i >= 0 ? `${kFactory}${i}` : kNone;
  };

  function update() {
    select.value = chosenValue();
    const modified = sound.modified();
    $('modified').hidden = !modified;
    if (modified) select.setAttribute('aria-description', 'modified since it was chosen');
    else select.removeAttribute('aria-description');
    $('undo').disabled = !sound.canUndo();
    $('redo').disabled = !sound.canRedo();
    $('delete').disabled = sound.preset?.kind !== 'user';
  }

  select.addEventListener('change', () => {
    const v = select.value;
    clearMessage('sound');
    if (v.startsWith(kFactory)) {
      const p = factory[Number(v.slice(kFactory.length))];
      sound.setAll(p.values, { kind: 'factory', name: p.name, values: p.values.slice() });
    } else if (v.startsWith(kUser)) {
      const p = users.find((u) => u.name === v.slice(kUser.length));
      sound.setAll(p.values, { kind: 'user', name: p.name, values: p.values.slice() });
    } else {
      sound.setAll(sound.values, null);
    }
  });
  $('undo').addEventListener('click', () => sound.undo());
  $('redo').addEventListener('click', () => sound.redo());
  $('reset').addEventListener('click', () => sound.reset());
  // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y), except where text is typed, which has its own undo.
  window.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || event.target.closest?.('input[type=text], input[type=url], textarea')) return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) sound.undo();
    else if ((key === 'z' && event.shiftKey) || key === 'y') sound.redo();
    else return;
    event.preventDefault();
  });

  // A preset of the user's, kept over one of the same name.
  function keep(name, values) {
    const at = users.findIndex((u) => u.name === name);
    if (at >= 0) users[at] = { name, values };
    else if (users.length >= kMaxUserPresets) throw new SoundError(`You have ${kMaxUserPresets} presets: delete one first.`);
    else users.push({ name, values });
    saveUserPresets(users);
    fillMenu();
    sound.setAll(values, { kind: 'user', name, values: values.slice() });
  }

  const form = $('save-form');
  $('save-name').maxLength = kMaxNameLength;
  $('save').addEventListener('click', () => {
    form.hidden = false;
    $('save-name').value = sound.preset?.kind === 'user' ? sound.preset.name : '';
    $('save-name').focus();
  });
  $('save-cancel').addEventListener('click', () => {
    form.hidden = true;
    $('save').focus();
  });
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const name = cleanName($('save-name').value);
    if (!name) {
      showMessage('sound', 'Give the preset a name to save it.');
      return;
    }
    try {
      keep(name, sound.values.slice());
      clearMessage('sound');
      form.hidden = true;
      select.focus();
    } catch (error) {
      showMessage('sound', error.message);
    }
  });
  $('delete').addEventListener('click', () => {
    if (sound.preset?.kind !== 'user') return;
    const at = users.findIndex((u) => u.name === sound.preset.name);
    if (at >= 0) users.splice(at, 1);
    saveUserPresets(users);
    fillMenu();
    sound.setAll(sound.values, null);
  });

  $('more').addEventListener('click', () => {
    const panel = $('sound-files');
    panel.hidden = !panel.hidden;
    $('more').setAttribute('aria-expanded', String(!panel.hidden));
  });
  $('share').addEventListener('click', async () => {
    const url = new URL(location.href);
    url.hash = shareFragment(params, sound.values, nameOf());
    const field = $('share-link');
    field.value = url.href;
    field.hidden = false;
    field.select();
    try {
      await navigator.clipboard.writeText(url.href);
      showMessage('sound', 'The link to this sound is copied: paste it to share it.');
    } catch {
      showMessage('sound', 'Copy the link below to share this sound.');
    }
  });
  $('export').addEventListener('click', () => {
    const name = nameOf() || 'My sound';
    download(`${slugOf(name)}.vornelle.json`, presetJson(name, params, sound.values), 'application/json');
  });
  $('export-lv2').addEventListener('click', () => {
    const { fileName, bytes } = lv2PresetBundle(nameOf() || 'My sound', params, sound.values);
    download(fileName, bytes, 'application/x-tar');
    showMessage('sound', `Unpack ${fileName} into ~/.lv2 (tar -xf ${fileName} -C ~/.lv2): the plug-in then lists the preset.`);
  });
  $('import').addEventListener('change', async () => {
    const file = $('import').files[0];
    $('import').value = '';
    if (!file) return;
    try {
      const { name, values } = readPresetJson(await file.text(), params);
      const same = users.find((u) => u.name === name);
      let kept = name;
      // A different sound of a name already taken comes in beside it.
      for (let n = 2; same && users.some((u) => u.name === kept) && !sameValues(same.values, values); ++n) {
        kept = cleanName(`${name} (${n})`);
      }
      keep(kept, values);
      showMessage('sound', `${file.name}: opened as your preset “${kept}”.`);
    } catch (error) {
      showMessage('sound', `${file.name}: ${error instanceof SoundError ? error.message : 'it could not be read.'}`);
    }
  });

  // The sound of a shared link, or its refusal; the sound before it is kept when refused.
  function openLink(hash) {
    let shared;
    try {
      shared = readShareFragment(hash, params);
    } catch (error) {
      if (!(error instanceof SoundError)) throw error;
      showMessage('sound', `${error.message} The link is not opened; your sound is kept.`);
      return false;
    }
    if (!shared) return false;
    sound.setAll(shared.values, null);
    showMessage('sound', `Opened the sound of the link${shared.name ? `, “${shared.name}”` : ''}. Save it to keep it as a preset.`);
    return true;
  }

  fillMenu();
  update();
  return { update, openLink };
}

const sameValues = (a, b) => a.every((v, i) => v === b[i]);
