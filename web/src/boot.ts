// Which role this copy of the page plays, decided once from `view`.

export type ViewRole = 'manager' | 'pet' | 'panel' | 'animals' | 'design';

/** First occurrence of a query parameter, compared exactly. */
export function queryParam(search: string, name: string): string | null {
  return new URLSearchParams(search).get(name);
}

/** The role to render; "manager" and "pet" only count inside the shell. */
export function chooseView(view: string | null, inside: boolean): ViewRole {
  switch (view) {
    case 'animals':
      return 'animals';
    case 'design':
      return 'design';
    case 'manager':
      return inside ? 'manager' : 'panel';
    case 'pet':
      return inside ? 'pet' : 'panel';
    default:
      return 'panel';
  }
}

/** Body class: "pet-page" whenever `view` is "pet", even in the browser preview. */
export function bodyClass(view: string | null, role: ViewRole): string | null {
  if (role === 'manager') return null;
  return view === 'pet' ? 'pet-page' : 'panel-page';
}

/** Text form of a start failure: a native error string, or "Name: message". */
export function failureText(f: unknown): string {
  if (typeof f === 'string') return f;
  if (f instanceof Error) return `${f.name}: ${f.message}`;
  return String(f);
}
