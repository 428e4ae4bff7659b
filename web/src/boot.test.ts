import { describe, expect, it } from 'vitest';
import { bodyClass, chooseView, failureText, queryParam } from './boot';
import { sendControl } from './control-sender';
import { nativeToggle } from './relay/builders';

describe('view choice', () => {
  const cases: Array<[string, boolean, string, string | null]> = [
    // search, inside shell, role, body class
    ['', true, 'panel', 'panel-page'],
    ['?view=panel', true, 'panel', 'panel-page'],
    ['?view=', true, 'panel', 'panel-page'],
    ['?view=PET', true, 'panel', 'panel-page'],
    ['?view=pet', true, 'pet', 'pet-page'],
    ['?view=pet', false, 'panel', 'pet-page'],
    ['?view=manager', true, 'manager', null],
    ['?view=manager', false, 'panel', 'panel-page'],
    ['?view=animals', true, 'animals', 'panel-page'],
    ['?view=animals', false, 'animals', 'panel-page'],
    ['?view=design&avatar=cool-cat', false, 'design', 'panel-page'],
    ['?view=pet&view=panel', true, 'pet', 'pet-page'],
    ['?view=panel&view=pet', true, 'panel', 'panel-page'],
  ];
  it.each(cases)('%s (inside %s) → %s on %s', (search, inside, role, cls) => {
    const view = queryParam(search, 'view');
    const chosen = chooseView(view, inside);
    expect(chosen).toBe(role);
    expect(bodyClass(view, chosen)).toBe(cls);
  });
});

describe('failure text', () => {
  it('keeps a native error string and names a script error', () => {
    expect(failureText('此窗口无权限')).toBe('此窗口无权限');
    expect(failureText(new TypeError('x is undefined'))).toBe('TypeError: x is undefined');
  });
});

describe('control sender', () => {
  it('sends nothing in the browser preview', async () => {
    await expect(sendControl(nativeToggle(), false)).resolves.toBeUndefined();
  });
});
