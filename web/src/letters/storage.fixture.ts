// A local storage for tests, kept in a map; `failing` makes every call throw.
export function memoryStorage() {
  const items = new Map<string, string>();
  const store = {
    items,
    failing: false,
    getItem: (k: string) => {
      if (store.failing) throw new Error('denied');
      return items.get(k) ?? null;
    },
    setItem: (k: string, v: string) => {
      if (store.failing) throw new DOMException('full', 'QuotaExceededError');
      items.set(k, v);
    },
    removeItem: (k: string) => {
      if (store.failing) throw new Error('denied');
      items.delete(k);
    },
  };
  return store;
}
