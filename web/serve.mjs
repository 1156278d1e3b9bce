// A static server for the built site on 127.0.0.1 only: `node web/serve.mjs DIR [PORT]`
// (default 8000, 0 picks a free port). The tests start it through startServer().
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import sirv from 'sirv';

const kHost = '127.0.0.1';
const kDefaultPort = 8000;

// Resolves to { url, close() } once the server listens; files outside `root` are never served.
export function startServer(root, port = 0) {
  const files = sirv(root, { dev: true, etag: true });
  const server = createServer((request, response) =>
    files(request, response, () => {
      response.statusCode = 404;
      response.end('not found');
    }),
  );
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, kHost, () => {
      const { port: bound } = server.address();
      resolve({ url: `http://${kHost}:${bound}/`, close: () =>
          new Promise((done) => {
            server.close(done);
            server.closeAllConnections();
          }),
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, portText] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const port = portText === undefined ? kDefaultPort : Number(portText);
  let server;
  try {
    server = await startServer(root, port);
  } catch (error) {
    console.error(`cannot serve on ${kHost}:${port}: ${error.code === 'EADDRINUSE' ? 'the port is in use' : error.message}`);
    process.exit(1);
  }
  const { url, close } = server;
  console.log(`kx vornelle: ${url} (Ctrl-C stops it)`);
  const stop = () => close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
