// The relay between the page and the shell. It runs in the shell's own script
// world of the main frame only, so neither the page's scripts nor any frame
// can reach the message handler except through the calls relayed here.
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tesmora;

  const reply = (id, body) => {
    const detail = JSON.stringify(Object.assign({ id }, body));
    document.dispatchEvent(new CustomEvent('tesmora-bridge:reply', { detail }));
  };

  document.addEventListener('tesmora-bridge:call', (event) => {
    if (typeof event.detail !== 'string') return;
    let call;
    try {
      call = JSON.parse(event.detail);
    } catch (_) {
      return;
    }
    // Cancelling tells the caller that the relay took the call.
    event.preventDefault();
    if (!channel) {
      reply(call.id, { lost: true });
      return;
    }
    // A rejected post never reached the shell; an answer is always a string.
    channel.postMessage(JSON.stringify({ cmd: call.cmd, args: call.args })).then(
      (answer) => reply(call.id, { answer: typeof answer === 'string' ? answer : null }),
      () => reply(call.id, { lost: true }),
    );
  });
})();
