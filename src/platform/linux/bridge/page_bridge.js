// window.__TESMORA__: the page's way to the core (see platform/shell.h).
// Calls go to the relay of the shell's own script world as DOM events; its
// replies and the core's events come back the same way.
(() => {
  'use strict';
  if (window.__TESMORA__) return;
  const windowLabel = __TESMORA_WINDOW_LABEL__;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  const connectionLost = () => new Error('ipc_connection_lost');
  const parse = (text) => {
    try {
      return JSON.parse(text);
    } catch (_) {
      return undefined;
    }
  };

  document.addEventListener('tesmora-bridge:reply', (event) => {
    const message = parse(event.detail);
    const call = message && pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.lost) {
      call.reject(connectionLost());
      return;
    }
    const answer = typeof message.answer === 'string' ? parse(message.answer) : undefined;
    if (!answer) call.reject('The shell sent no answer');
    else if (answer.ok) call.resolve(answer.value);
    else call.reject(answer.error);
  });

  document.addEventListener('tesmora-bridge:event', (event) => {
    const message = parse(event.detail);
    const handlers = message && listeners.get(message.event);
    if (!handlers) return;
    for (const [id, handler] of [...handlers]) {
      try {
        handler({ event: message.event, id, payload: message.payload });
      } catch (error) {
        console.error(`Listener of ${message.event} failed:`, error);
      }
    }
  });

  function invoke(cmd, args = {}, _options) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      let detail;
      try {
        detail = JSON.stringify({ id, cmd: String(cmd), args: args === undefined || args === null ? {} : args });
      } catch (error) {
        reject(String((error && error.message) || error));
        return;
      }
      pending.set(id, { resolve, reject });
      const taken = !document.dispatchEvent(new CustomEvent('tesmora-bridge:call', { detail, cancelable: true }));
      if (!taken && pending.delete(id)) reject(connectionLost());
    });
  }

  async function listen(event, handler) {
    if (typeof handler !== 'function') throw new TypeError('listen needs a handler function');
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (error) {
      forget(event, id);
      throw error;
    }
    return id;
  }

  function forget(event, id) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    handlers.delete(id);
    if (handlers.size === 0) listeners.delete(event);
  }

  function unlisten(event, id) {
    forget(event, id);
    return invoke('plugin:event|unlisten', { event, eventId: id });
  }

  const convertFileSrc = (path) => 'asset://localhost/' + encodeURIComponent(path);

  Object.defineProperty(window, '__TESMORA__', {
    value: Object.freeze({ invoke, listen, unlisten, convertFileSrc, windowLabel }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
