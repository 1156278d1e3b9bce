// A small tar archive (POSIX ustar) of text files, for bundles a user unpacks with tar: the
// folders they sit in first, each file's owner root, one fixed time, so the same files give
// the same bytes.

const kBlock = 512;
const kStamp = 946684800; // 2000-01-01 00:00 UTC
const encoder = new TextEncoder();

function header(name, size, directory) {
  const block = new Uint8Array(kBlock);
  const put = (at, length, text) => block.set(encoder.encode(text).subarray(0, length), at);
  const octal = (at, length, value) => put(at, length, `${value.toString(8).padStart(length - 1, '0')}\0`);
  if (encoder.encode(name).length > 100) throw new RangeError(`${name}: a name longer than tar's 100 bytes`);
  put(0, 100, name);
  octal(100, 8, directory ? 0o755 : 0o644);
  octal(108, 8, 0);
  octal(116, 8, 0);
  octal(124, 12, size);
  octal(136, 12, kStamp);
  put(148, 8, '        '); // the checksum counts its own field as spaces
  put(156, 1, directory ? '5' : '0');
  put(257, 6, 'ustar\0');
  put(263, 2, '00');
  put(265, 32, 'root');
  put(297, 32, 'root');
  const sum = block.reduce((a, b) => a + b, 0);
  put(148, 8, `${sum.toString(8).padStart(6, '0')}\0 `);
  return block;
}

// `files`: [{ name: 'folder/file', text }], in the order they go into the archive.
export function tarFile(files) {
  const parts = [];
  const folders = new Set();
  for (const { name, text } of files) {
    const path = name.split('/');
    for (let i = 1; i < path.length; ++i) {
      const folder = `${path.slice(0, i).join('/')}/`;
      if (folders.has(folder)) continue;
      folders.add(folder);
      parts.push(header(folder, 0, true));
    }
    const bytes = encoder.encode(text);
    parts.push(header(name, bytes.length, false), bytes, new Uint8Array((kBlock - (bytes.length % kBlock)) % kBlock));
  }
  parts.push(new Uint8Array(2 * kBlock)); // two empty blocks end the archive
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}
