import { cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { fakeShell, live, renderPanel, snap } from './shell.fixture';

afterEach(cleanup);

const REQUEST_ID = '3f2a8c1e-5b7d-4e9a-8c6f-1a2b3c4d5e6f';
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const field = () => screen.getByRole('textbox', { name: '对方的8位配对码' }) as HTMLInputElement;

/** One keystroke at the end of the field. */
function type(input: HTMLInputElement, text: string) {
  for (const ch of text) {
    input.value += ch;
    fireEvent.input(input);
  }
}

/** A paste into the field: the page gets the clipboard's text before the field changes. */
function paste(input: HTMLInputElement, text: string) {
  const applied = fireEvent.paste(input, { clipboardData: { getData: (type: string) => (type === 'text' ? text : '') } });
  // What the field would do with a paste left to it: its 8-character limit cuts the text.
  if (applied) {
    input.value = text.slice(0, input.maxLength);
    fireEvent.input(input);
  }
}

describe('code block', () => {
  it('asks for a code while there is none', async () => {
    const shell = fakeShell({ published: snap({ connected: true }) });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.pairing .section-heading')!.textContent).toBe('认对那个人双端核对后才会联通');
    expect(screen.getByText('一人生成配对码，另一人输入。')).toBeTruthy();
    fireEvent.click(button('生成我的配对码'));
    expect(shell.sent).toEqual([{ op: 'pair.create' }]);
  });

  it('shows my code in two groups and offers to refresh it', async () => {
    const shell = fakeShell({ published: snap({ connected: true, code: '04819273' }) });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.pair-code strong')!.textContent).toBe('0481 9273');
    expect(screen.getByText('配对码短时有效，请只分享给对方')).toBeTruthy();
    expect(screen.queryByText('一人生成配对码，另一人输入。')).toBeNull();
    fireEvent.click(button('刷新配对码'));
    expect(shell.sent).toEqual([{ op: 'pair.create' }]);
  });

  it('while not connected the code button and the request button are disabled', async () => {
    const shell = fakeShell({ published: snap({ connected: false }) });
    await renderPanel(shell);
    type(field(), '12345678');
    expect(button('生成我的配对码').disabled).toBe(true);
    expect(button('请求配对').disabled).toBe(true);
    fireEvent.click(button('请求配对'));
    expect(shell.sent).toEqual([]);
  });
});

describe('code entry', () => {
  it('is a numeric field of at most 8 characters', async () => {
    await renderPanel(fakeShell({ published: snap({ connected: true }) }));
    expect(field().getAttribute('inputmode')).toBe('numeric');
    expect(field().maxLength).toBe(8);
    expect(field().placeholder).toBe('输入对方的 8 位配对码');
  });

  it('drops each non-digit as it is typed, then requests with the eight digits', async () => {
    const shell = fakeShell({ published: snap({ connected: true }) });
    await renderPanel(shell);
    const input = field();
    const seen: string[] = [];
    for (const ch of '1234a-5678') {
      type(input, ch);
      seen.push(input.value);
    }
    expect(seen).toEqual(['1', '12', '123', '1234', '1234', '1234', '12345', '123456', '1234567', '12345678']);
    expect(button('请求配对').disabled).toBe(false);
    fireEvent.click(button('请求配对'));
    expect(shell.sent).toEqual([{ op: 'pair.request', code: '12345678' }]);
    expect(input.value).toBe('12345678');
  });

  it.each([
    ['ten characters with two non-digits among them', '12-34a5678', '12345678'],
    ['a code as the code block shows it', '6395 1379', '63951379'],
    ['a code with a line break after it', '63951379\n', '63951379'],
  ])('pasting %s keeps its eight digits and can request', async (_name, pasted, kept) => {
    const shell = fakeShell({ published: snap({ connected: true }) });
    await renderPanel(shell);
    paste(field(), pasted);
    expect(field().value).toBe(kept);
    expect(button('请求配对').disabled).toBe(false);
    fireEvent.click(button('请求配对'));
    expect(shell.sent).toEqual([{ op: 'pair.request', code: kept }]);
  });

  it('a paste with too few digits leaves the request disabled', async () => {
    await renderPanel(fakeShell({ published: snap({ connected: true }) }));
    paste(field(), '6395 13');
    expect(field().value).toBe('639513');
    expect(button('请求配对').disabled).toBe(true);
  });

  it('keeps its digits across a pairing', async () => {
    const shell = fakeShell({ published: snap({ connected: true }) });
    await renderPanel(shell);
    type(field(), '87654321');
    await shell.emit('snapshot', live());
    expect(screen.queryByRole('textbox', { name: '对方的8位配对码' })).toBeNull();
    await shell.emit('snapshot', snap({ connected: true }));
    expect(field().value).toBe('87654321');
    expect(button('请求配对').disabled).toBe(false);
  });
});

describe('pending request', () => {
  it('lets the code owner confirm or reject, even while not connected', async () => {
    const shell = fakeShell({ published: snap({ connected: false, request: { id: REQUEST_ID, role: 'owner', phrase: '月亮 · 松果' } }) });
    const { container } = await renderPanel(shell);
    expect(screen.getByText('对方请求与你配对')).toBeTruthy();
    expect(container.querySelector('.pending strong')!.textContent).toBe('月亮 · 松果');
    expect(screen.getByText('请通过其他方式核对双方显示的短语。')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '取消请求' })).toBeNull();
    fireEvent.click(button('核对一致，确认配对'));
    fireEvent.click(button('拒绝'));
    expect(shell.sent).toEqual([
      { op: 'pair.confirm', requestId: REQUEST_ID },
      { op: 'pair.reject', requestId: REQUEST_ID },
    ]);
  });

  it.each([['requester'], ['peer'], ['']])('role "%s" waits and may cancel', async (role) => {
    const shell = fakeShell({ published: snap({ connected: false, request: { id: REQUEST_ID, role, phrase: '星星' } }) });
    await renderPanel(shell);
    expect(screen.getByText('等待对方确认')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '核对一致，确认配对' })).toBeNull();
    expect(screen.queryByRole('button', { name: '拒绝' })).toBeNull();
    fireEvent.click(button('取消请求'));
    expect(shell.sent).toEqual([{ op: 'pair.cancel' }]);
  });

  it('a code that arrives while a request is pending stays hidden behind it', async () => {
    const shell = fakeShell({ published: snap({ connected: true, code: '11112222', request: { id: REQUEST_ID, role: 'owner', phrase: '星星' } }) });
    const { container } = await renderPanel(shell);
    expect(container.querySelector('.pending')).not.toBeNull();
    expect(container.querySelector('.pair-code')).toBeNull();
    expect(screen.queryByRole('textbox')).toBeNull();
    await shell.emit('snapshot', snap({ connected: true, code: '11112222' }));
    expect(container.querySelector('.pair-code strong')!.textContent).toBe('1111 2222');
  });
});
