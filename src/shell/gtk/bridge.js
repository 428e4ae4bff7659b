// Injected at document start into every page the shell serves: the marker
// that tells the page it runs inside the shell, and the command channel.
(() => {
  if (window.__LUMOTH_INTERNALS__) return;
  const channel = window.webkit.messageHandlers.lumoth;
  const listeners = new Map();
  let nextId = 1;
  // Sent as JSON text: a string crosses to the native side in one copy, where
  // an object would be rebuilt there property by property.
  const call = (kind, cmd, args) =>
    channel.postMessage(JSON.stringify({ kind, cmd, args: args ?? {} })).catch((e) => {
      throw typeof e === 'string' ? e : e && e.message !== undefined ? e.message : String(e);
    });
  const internals = {
    invoke: (cmd, args) => call('invoke', cmd, args),
    builtin: (cmd, args) => call('builtin', cmd, args),
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return id;
    },
    unlisten(id) {
      listeners.delete(id);
    },
    _dispatch(event, payload) {
      for (const { event: e, handler } of [...listeners.values()]) {
        if (e !== event) continue;
        try {
          handler(payload);
        } catch (err) {
          setTimeout(() => {
            throw err;
          });
        }
      }
    },
  };
  Object.defineProperty(window, '__LUMOTH_INTERNALS__', { value: Object.freeze(internals) });
  // The shell loads the hidden windows' pages once the shown ones have
  // painted; only the shown windows listen for it.
  const painted = window.webkit.messageHandlers.painted;
  if (painted) {
    new PerformanceObserver((list, observer) => {
      if (list.getEntries().length === 0) return;
      observer.disconnect();
      painted.postMessage('');
    }).observe({ type: 'paint', buffered: true });
  }
})();
