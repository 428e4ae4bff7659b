// The drawing tab of the letters block: a board drawn on with the pointer, a few brushes,
// the draft kept in local storage on every change, and the send.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ControlMessage } from '../control-sender';
import { readStored, removeStored, writeStored } from '../letters/storage';
import { settlement } from '../letters/note';
import { useRecordChecks } from '../common/record-checks';
import type { RecordChecks } from '../common/record-checks';
import { actionSend } from '../relay/builders';
import { DRAWING_HEIGHT, DRAWING_WIDTH } from '../relay/limits';
import type { StrokeColor, StrokeWidth } from '../relay/labels';
import type { Snapshot } from '../relay/snapshot';
import {
  DEFAULT_COLOR,
  DEFAULT_WIDTH,
  DRAFT_NOT_SAVED,
  boardPoint,
  brushWidths,
  draftText,
  emptySketch,
  eraser,
  extendStroke,
  palette,
  parseDraft,
  sendable,
  startStroke,
  withinLimits,
} from './board';
import type { Sketch } from './board';
import { Paper, Strokes } from './Strokes';
import './drawings.css';

export interface DrawingComposerProps {
  snapshot: Pick<Snapshot, 'connected' | 'paired' | 'receipts'>;
  /** Where the unsent drawing is kept. */
  draftKey: string;
  /** The control sender; a rejection means the message never left. */
  send: (message: ControlMessage) => Promise<void>;
  randomId: () => string;
}

/** The stored draft, and whether a stored entry had to be thrown away. */
function loadDraft(checks: RecordChecks, key: string): { sketch: Sketch; discard: boolean } {
  const text = readStored(key);
  const sketch = parseDraft(checks, text);
  return { sketch, discard: text !== null && sketch.strokes.length === 0 };
}

/** The board shows once the record checks are in: the stored draft is checked before it is drawn. */
export function DrawingComposer(props: DrawingComposerProps) {
  const checks = useRecordChecks();
  return checks ? <Composer {...props} checks={checks} /> : null;
}

function Composer({ snapshot, draftKey, send, randomId, checks }: DrawingComposerProps & { checks: RecordChecks }) {
  const [loaded] = useState(() => loadDraft(checks, draftKey));
  const [sketch, setSketch] = useState(loaded.sketch);
  // The pointer handlers read the newest drawing, not the one of the last render.
  const current = useRef(sketch);
  const [color, setColor] = useState<StrokeColor>(DEFAULT_COLOR);
  const [width, setWidth] = useState<StrokeWidth>(DEFAULT_WIDTH);
  const [erasing, setErasing] = useState(false);
  const [sendingId, setSendingId] = useState<string | null>(null);
  const [message, setMessage] = useState('');
  const activePointer = useRef<number | null>(null);

  /** Every change of the drawing is kept at once; an empty board keeps nothing. */
  const change = (next: Sketch) => {
    current.current = next;
    setSketch(next);
    const kept = next.strokes.length > 0 ? writeStored(draftKey, draftText(next)) : removeStored(draftKey);
    if (!kept) setMessage(DRAFT_NOT_SAVED);
  };

  // A stored draft that is no valid drawing goes at once, as the empty board would be kept.
  useEffect(() => {
    if (loaded.discard && !removeStored(draftKey)) setMessage(DRAFT_NOT_SAVED);
  }, []);

  const phase = sendingId === null ? undefined : snapshot.receipts[sendingId];
  useEffect(() => {
    if (sendingId === null) return;
    const outcome = settlement(phase);
    if (outcome === 'delivered') {
      change(emptySketch());
      setSendingId(null);
    } else if (outcome === 'failed') {
      setSendingId(null);
    }
  }, [sendingId, phase]);

  const sending = sendingId !== null;
  const empty = sketch.strokes.length === 0;
  const ready = withinLimits(sketch);

  const onPointerDown = (e: PointerEvent) => {
    if (e.button !== 0 || sending || activePointer.current !== null) return;
    const board = e.currentTarget as SVGSVGElement;
    const started = startStroke(current.current, boardPoint(e.clientX, e.clientY, board.getBoundingClientRect()), erasing ? eraser : { color, width });
    if ('refused' in started) {
      setMessage(started.refused);
      return;
    }
    e.preventDefault();
    try {
      board.setPointerCapture(e.pointerId);
    } catch {
      // Without the capture the stroke still draws while the pointer stays on the board.
    }
    activePointer.current = e.pointerId;
    change(started.sketch);
  };

  const onPointerMove = (e: PointerEvent) => {
    if (activePointer.current !== e.pointerId) return;
    const board = e.currentTarget as SVGSVGElement;
    const grown = extendStroke(current.current, boardPoint(e.clientX, e.clientY, board.getBoundingClientRect()));
    if ('refused' in grown) setMessage(grown.refused);
    else if ('sketch' in grown) change(grown.sketch);
  };

  const onPointerEnd = (e: PointerEvent) => {
    if (activePointer.current === e.pointerId) activePointer.current = null;
  };

  const undo = () => {
    activePointer.current = null;
    change({ strokes: current.current.strokes.slice(0, -1) });
  };

  const clear = () => {
    activePointer.current = null;
    setMessage('');
    change(emptySketch());
  };

  const sendDrawing = () => {
    if (sending || !snapshot.connected || !snapshot.paired) return;
    const drawing = sendable(checks, current.current);
    if (drawing === null) return;
    const id = randomId();
    setSendingId(id);
    send(actionSend({ id, kind: 'drawing', drawing })).catch((failure: unknown) => {
      setSendingId((held) => (held === id ? null : held));
      throw failure;
    });
  };

  return (
    <div class="drawing-composer">
      <div class="brushes" role="group" aria-label="画笔工具">
        {palette.map((c) => (
          <button
            type="button"
            key={c}
            class="swatch"
            aria-label={`画笔颜色 ${c}`}
            aria-pressed={!erasing && color === c}
            style={{ background: c }}
            onClick={() => {
              setColor(c);
              setErasing(false);
            }}
          />
        ))}
        <select aria-label="画笔粗细" value={String(width)} onChange={(e) => setWidth(Number(e.currentTarget.value) as StrokeWidth)}>
          {brushWidths.map((b) => (
            <option key={b.width} value={String(b.width)}>
              {b.name}
            </option>
          ))}
        </select>
        <button type="button" class="eraser" aria-pressed={erasing} onClick={() => setErasing(!erasing)}>
          橡皮
        </button>
        <button type="button" disabled={empty || sending} onClick={undo}>
          撤销
        </button>
        <button type="button" disabled={empty || sending} onClick={clear}>
          清空
        </button>
      </div>
      <svg
        class="drawing-board"
        viewBox={`0 0 ${DRAWING_WIDTH} ${DRAWING_HEIGHT}`}
        preserveAspectRatio="none"
        role="img"
        aria-label="绘画画板"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
        onLostPointerCapture={onPointerEnd}
      >
        <Paper />
        <Strokes strokes={sketch.strokes} />
        {empty && (
          <text class="board-hint" x={DRAWING_WIDTH / 2} y={202} text-anchor="middle" fill="#b5a397" font-size={16} pointer-events="none">
            随手画一点，寄给想念的人
          </text>
        )}
      </svg>
      {message !== '' && (
        <p class="muted board-status" role="status">
          {message}
        </p>
      )}
      <div class="compose-footer">
        <span class="compose-hint">草稿保存在这台电脑 · 发送前可在画板预览</span>
        <button type="button" class="primary" disabled={!snapshot.connected || !snapshot.paired || sending || !ready} onClick={sendDrawing}>
          {sending ? '正在寄出…' : '寄出这张画 ↗'}
        </button>
      </div>
    </div>
  );
}
