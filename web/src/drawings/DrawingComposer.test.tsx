import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ControlMessage } from '../control-sender';
import { actionSendOpSchema } from '../relay/operations';
import type { Drawing, Point } from '../relay/records';
import type { ReceiptPhase } from '../relay/labels';
import { DRAFT_NOT_SAVED, FULL_DRAWING, FULL_STROKE } from './board';
import { DrawingComposer } from './DrawingComposer';
import { DrawingView } from './DrawingView';
import { memoryStorage } from '../letters/storage.fixture';
import { withUnhandledRejections } from '../rejections.fixture';

const KEY = 'drawing:https://r.example:pair-1:default';
const ID = '3f2a8c1e-5b7d-4e9a-8c6f-1a2b3c4d5e6f';

let storage: ReturnType<typeof memoryStorage>;
beforeEach(() => {
  storage = memoryStorage();
  vi.stubGlobal('localStorage', storage);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

interface Setup {
  connected?: boolean;
  paired?: boolean;
  receipts?: Record<string, ReceiptPhase>;
  sendFails?: string;
}

function setup(options: Setup = {}) {
  const sent: ControlMessage[] = [];
  const send = async (message: ControlMessage) => {
    sent.push(message);
    if (options.sendFails !== undefined) throw options.sendFails;
  };
  const snapshot = (receipts: Record<string, ReceiptPhase> = options.receipts ?? {}) => ({
    connected: options.connected ?? true,
    paired: options.paired === false ? undefined : { id: 'pair-1', peerId: 'peer-1' },
    receipts,
  });
  const ui = (receipts?: Record<string, ReceiptPhase>) => (
    <DrawingComposer snapshot={snapshot(receipts)} draftKey={KEY} send={send} randomId={() => ID} />
  );
  const view = render(ui());
  const board = view.container.querySelector('svg.drawing-board') as SVGSVGElement;
  // Shown at its natural size, at the page's origin.
  board.getBoundingClientRect = () => ({ left: 0, top: 0, width: 512, height: 400, x: 0, y: 0, right: 512, bottom: 400 }) as DOMRect;
  const captured: number[] = [];
  board.setPointerCapture = (id: number) => void captured.push(id);
  return {
    sent,
    board,
    captured,
    receipts: (receipts: Record<string, ReceiptPhase>) => view.rerender(ui(receipts)),
    strokes: () =>
      [...board.querySelectorAll('polyline')].map((p) => ({
        points: p.getAttribute('points'),
        color: p.getAttribute('stroke'),
        width: p.getAttribute('stroke-width'),
      })),
    down: (p: Point, pointerId = 1, button = 0) => fireEvent.pointerDown(board, { clientX: p[0], clientY: p[1], pointerId, button }),
    move: (p: Point, pointerId = 1) => fireEvent.pointerMove(board, { clientX: p[0], clientY: p[1], pointerId }),
    up: (pointerId = 1) => fireEvent.pointerUp(board, { pointerId }),
    stroke(points: Point[], pointerId = 1) {
      this.down(points[0], pointerId);
      for (const p of points.slice(1)) this.move(p, pointerId);
      this.up(pointerId);
    },
    unmount: view.unmount,
  };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const stored = (): Drawing | null => {
  const text = storage.items.get(KEY);
  return text === undefined ? null : JSON.parse(text);
};
const status = () => screen.queryByRole('status')?.textContent ?? null;
const settle = () => act(async () => {});

/** A stored drawing of `strokes` strokes holding `points` points in all. */
function storedDrawing(strokes: number, points: number): string {
  const sizes = Array.from({ length: strokes }, (_, i) => Math.floor(points / strokes) + (i < points % strokes ? 1 : 0));
  return JSON.stringify({
    strokes: sizes.map((n) => ({ color: '#604c47', width: 7, points: Array.from({ length: n }, (_, i) => [i % 500, (i * 7) % 400]) })),
  });
}

describe('drawing strokes', () => {
  it('starts empty with the hint, the default brush and nothing to undo or send', () => {
    const s = setup();
    expect(s.board.querySelector('text')!.textContent).toBe('随手画一点，寄给想念的人');
    expect(s.board.querySelector('text')!.getAttribute('pointer-events')).toBe('none');
    expect(button('画笔颜色 #604c47').getAttribute('aria-pressed')).toBe('true');
    expect((screen.getByRole('combobox', { name: '画笔粗细' }) as HTMLSelectElement).value).toBe('7');
    expect(button('撤销').disabled).toBe(true);
    expect(button('清空').disabled).toBe(true);
    expect(button('寄出这张画 ↗').disabled).toBe(true);
  });

  it('a click without movement leaves a dot in the brush, and the hint goes', () => {
    const s = setup();
    s.stroke([[100, 50]]);
    expect(s.strokes()).toEqual([{ points: '100,50 100.01,50', color: '#604c47', width: '7' }]);
    expect(s.captured).toEqual([1]);
    expect(s.board.querySelector('text')).toBeNull();
    expect(button('寄出这张画 ↗').disabled).toBe(false);
  });

  it('keeps points 2 units apart and holds them on the board', () => {
    const s = setup();
    s.stroke([[100, 100], [101, 100], [102, 100], [103.4, 101], [600, -30]]);
    expect(s.strokes()[0].points).toBe('100,100 102,100 512,0');
  });

  it('takes the colour, the width and the eraser that are chosen', () => {
    const s = setup();
    fireEvent.click(button('画笔颜色 #89a48b'));
    fireEvent.change(screen.getByRole('combobox', { name: '画笔粗细' }), { target: { value: '14' } });
    s.stroke([[10, 10], [20, 20]]);
    fireEvent.click(button('橡皮'));
    expect(button('橡皮').getAttribute('aria-pressed')).toBe('true');
    expect(button('画笔颜色 #89a48b').getAttribute('aria-pressed')).toBe('false');
    s.stroke([[30, 30]]);
    fireEvent.click(button('画笔颜色 #db867e'));
    expect(button('橡皮').getAttribute('aria-pressed')).toBe('false');
    s.stroke([[40, 40]]);
    expect(s.strokes().map((x) => `${x.color} ${x.width}`)).toEqual(['#89a48b 14', '#fffaf3 28', '#db867e 14']);
    fireEvent.click(button('撤销'));
    fireEvent.click(button('撤销'));
    expect(s.strokes().map((x) => `${x.color} ${x.width}`)).toEqual(['#89a48b 14']);
  });

  it('ignores a second pointer, other buttons and moves of a pointer that is not drawing', () => {
    const s = setup();
    s.move([5, 5]);
    s.down([10, 10], 1, 2);
    expect(s.strokes()).toEqual([]);
    s.down([10, 10], 1);
    s.down([200, 200], 2);
    s.move([300, 300], 2);
    s.move([20, 10], 1);
    s.up(2);
    s.move([30, 10], 1);
    s.up(1);
    s.move([40, 10], 1);
    expect(s.strokes().map((x) => x.points)).toEqual(['10,10 20,10 30,10']);
  });

  it('ends the stroke when the capture is lost or the pointer is cancelled', () => {
    const s = setup();
    s.down([10, 10]);
    fireEvent(s.board, new PointerEvent('lostpointercapture', { pointerId: 1 }));
    s.move([50, 50]);
    s.down([100, 100], 3);
    fireEvent.pointerCancel(s.board, { pointerId: 3 });
    s.move([150, 150], 3);
    expect(s.strokes().map((x) => x.points)).toEqual(['10,10 10.01,10', '100,100 100.01,100']);
  });

  it('clears every stroke and the message', () => {
    storage.items.set(KEY, storedDrawing(100, 100));
    const s = setup();
    s.down([1, 1]);
    expect(status()).toBe(FULL_DRAWING);
    fireEvent.click(button('清空'));
    expect(s.strokes()).toEqual([]);
    expect(status()).toBeNull();
    expect(storage.items.has(KEY)).toBe(false);
  });
});

describe('limits', () => {
  it('starts no stroke on a drawing of 100 strokes', () => {
    storage.items.set(KEY, storedDrawing(100, 300));
    const s = setup();
    s.stroke([[1, 1], [50, 50]]);
    expect(s.strokes()).toHaveLength(100);
    expect(status()).toBe(FULL_DRAWING);
    expect(s.captured).toEqual([]);
  });

  it('starts no stroke at exactly 5,000 points', () => {
    storage.items.set(KEY, storedDrawing(5, 5000));
    const s = setup();
    s.down([1, 1]);
    expect(s.strokes()).toHaveLength(5);
    expect(status()).toBe(FULL_DRAWING);
  });

  it('with 4,999 points starts a stroke that keeps only its first point', () => {
    storage.items.set(KEY, storedDrawing(5, 4999));
    const s = setup();
    s.stroke([[100, 100], [200, 200]]);
    expect(s.strokes()).toHaveLength(6);
    expect(s.strokes()[5].points).toBe('100,100 100.01,100');
    expect(status()).toBe(FULL_STROKE);
  });

  it('stops a stroke at 1,200 points and still starts the next', () => {
    const s = setup();
    s.down([0, 0]);
    for (let i = 1; i <= 1300; i++) s.move([(i * 2) % 512, Math.floor((i * 2) / 512) * 2]);
    s.up();
    expect(JSON.parse(storage.items.get(KEY)!).strokes[0].points).toHaveLength(1200);
    expect(status()).toBe(FULL_STROKE);
    s.stroke([[5, 399], [50, 399]]);
    expect(s.strokes()).toHaveLength(2);
    expect(s.strokes()[1].points).toBe('5,399 50,399');
  }, 30_000); // 1,300 pointer moves, each a render
});

describe('draft', () => {
  it('is kept after every point and removed when the board is empty again', () => {
    const s = setup();
    s.down([10, 10]);
    expect(stored()).toEqual({ strokes: [{ color: '#604c47', width: 7, points: [[10, 10]] }] });
    s.move([20, 10]);
    expect(stored()!.strokes[0].points).toEqual([[10, 10], [20, 10]]);
    s.up();
    fireEvent.click(button('撤销'));
    expect(storage.items.has(KEY)).toBe(false);
  });

  it('comes back when the composer is made again', () => {
    const first = setup();
    first.stroke([[10, 10], [40, 40]]);
    first.unmount();
    const second = setup();
    expect(second.strokes().map((x) => x.points)).toEqual(['10,10 40,40']);
  });

  it('an invalid stored drawing gives an empty board and is removed at once', async () => {
    storage.items.set(KEY, storedDrawing(101, 101));
    const s = setup();
    await settle();
    expect(s.strokes()).toEqual([]);
    expect(storage.items.has(KEY)).toBe(false);
    expect(status()).toBeNull();
  });

  it('a failing read gives an empty board without complaint', async () => {
    storage.items.set(KEY, storedDrawing(1, 3));
    storage.failing = true;
    const s = setup();
    await settle();
    expect(s.strokes()).toEqual([]);
    expect(status()).toBeNull();
  });

  it('a failing write says so and the drawing stays on the board', () => {
    const s = setup();
    storage.failing = true;
    s.stroke([[10, 10], [30, 30]]);
    expect(status()).toBe(DRAFT_NOT_SAVED);
    expect(s.strokes().map((x) => x.points)).toEqual(['10,10 30,30']);
    expect(button('寄出这张画 ↗').disabled).toBe(false);
  });
});

describe('sending', () => {
  it('sends the drawing as an action of kind drawing', () => {
    const s = setup();
    s.stroke([[10, 10], [30, 30]]);
    fireEvent.click(button('寄出这张画 ↗'));
    const drawing = { strokes: [{ color: '#604c47', width: 7, points: [[10, 10], [30, 30]] }] };
    expect(s.sent).toEqual([{ op: 'action.send', id: ID, kind: 'drawing', drawing }]);
    expect(actionSendOpSchema.safeParse(s.sent[0]).success).toBe(true);
    expect(button('正在寄出…').disabled).toBe(true);
    expect(button('撤销').disabled).toBe(true);
    expect(button('清空').disabled).toBe(true);
    s.stroke([[100, 100]]);
    expect(s.strokes()).toHaveLength(1);
  });

  it.each([
    ['not connected', { connected: false }],
    ['not paired', { paired: false }],
  ])('is disabled while %s', (_, options) => {
    const s = setup(options);
    s.stroke([[10, 10]]);
    expect(button('寄出这张画 ↗').disabled).toBe(true);
    fireEvent.click(button('寄出这张画 ↗'));
    expect(s.sent).toEqual([]);
  });

  it.each(['stored', 'accepted', 'received', 'shown'] as const)('a receipt %s empties the board and its draft', async (phase) => {
    const s = setup();
    s.stroke([[10, 10], [30, 30]]);
    fireEvent.click(button('寄出这张画 ↗'));
    s.receipts({ [ID]: 'sending' });
    await settle();
    expect(button('正在寄出…')).toBeTruthy();
    s.receipts({ [ID]: phase });
    await settle();
    expect(s.strokes()).toEqual([]);
    expect(storage.items.has(KEY)).toBe(false);
    expect(button('寄出这张画 ↗').disabled).toBe(true);
  });

  it('a failed receipt keeps the drawing and its draft for another try', async () => {
    const s = setup();
    s.stroke([[10, 10], [30, 30]]);
    fireEvent.click(button('寄出这张画 ↗'));
    s.receipts({ [ID]: 'failed' });
    await settle();
    expect(s.strokes()).toHaveLength(1);
    expect(stored()!.strokes).toHaveLength(1);
    expect(button('寄出这张画 ↗').disabled).toBe(false);
  });

  it('a sender that fails lets the drawing go again at once', () =>
    withUnhandledRejections(async (rejections) => {
      const s = setup({ sendFails: '无权限' });
      s.stroke([[10, 10]]);
      fireEvent.click(button('寄出这张画 ↗'));
      await act(() => rejections.reported());
      expect(button('寄出这张画 ↗').disabled).toBe(false);
      expect(s.strokes()).toHaveLength(1);
      // Still reported, as every failure of the sender is.
      expect(rejections.reasons).toEqual(['无权限']);
    }));
});

describe('viewer', () => {
  it('draws the paper and every stroke as the board does', () => {
    const drawing: Drawing = {
      strokes: [
        { color: '#dfa955', width: 14, points: [[0, 0], [512, 400]] },
        { color: '#fffaf3', width: 28, points: [[30, 40]] },
      ],
    };
    const { container } = render(<DrawingView drawing={drawing} />);
    const svg = screen.getByRole('img', { name: '手绘小纸条' });
    expect(svg.getAttribute('class')).toBe('drawing-view');
    expect(svg.getAttribute('viewBox')).toBe('0 0 512 400');
    const paper = container.querySelector('rect')!;
    expect([paper.getAttribute('width'), paper.getAttribute('height'), paper.getAttribute('fill')]).toEqual(['512', '400', '#fffaf3']);
    const lines = [...container.querySelectorAll('polyline')].map((p) =>
      ['points', 'stroke', 'stroke-width', 'fill', 'stroke-linecap', 'stroke-linejoin'].map((a) => p.getAttribute(a)).join(' '),
    );
    expect(lines).toEqual(['0,0 512,400 #dfa955 14 none round round', '30,40 30.01,40 #fffaf3 28 none round round']);
  });
});
