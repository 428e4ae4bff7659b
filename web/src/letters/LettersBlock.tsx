// The letters block: a composer card with the note and drawing tabs, then the inbox. The
// room panel shows it in its letters fold; its state lives in the panel page.
import { useEffect, useRef } from 'preact/hooks';
import { DrawingComposer } from '../drawings';
import { partnerReachable } from '../panel/partner';
import type { SectionProps } from '../panel/section-props';
import { Inbox } from './Inbox';
import { NoteComposer } from './NoteComposer';
import type { LettersState, LettersTab } from './state';
import './letters.css';

export interface LettersBlockProps extends SectionProps {
  state: LettersState;
}

const tabs: ReadonlyArray<{ tab: LettersTab; label: string }> = [
  { tab: 'text', label: '写纸条' },
  { tab: 'drawing', label: '画一画' },
];

export function LettersBlock({ snapshot, send, deps, state }: LettersBlockProps) {
  const tabList = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const canSend = snapshot.connected && snapshot.paired !== undefined;

  // A reply that starts, or the text tab chosen while answering, brings the note field
  // into view and focuses it.
  const seen = useRef({ tab: state.tab, target: state.replyTarget });
  useEffect(() => {
    const changed = seen.current.tab !== state.tab || seen.current.target !== state.replyTarget;
    seen.current = { tab: state.tab, target: state.replyTarget };
    const target = field.current;
    if (!changed || state.replyTarget === null || state.tab !== 'text' || !target) return;
    target.scrollIntoView?.({ behavior: 'smooth', block: 'center' });
    target.focus({ preventScroll: true });
  }, [state.tab, state.replyTarget]);

  const drawBack = () => {
    state.drawBack();
    tabList.current?.scrollIntoView?.({ behavior: 'smooth' });
  };

  return (
    <div class="letters">
      <section class="card composer">
        <div class="section-heading">
          <h2>{state.replyTarget ? '回一张纸条' : '寄一点心意'}</h2>
          <span>对方离线也能领取 · 最多 7 天</span>
        </div>
        <div class="tabs" role="tablist" aria-label="心意类型" ref={tabList}>
          {tabs.map(({ tab, label }) => (
            <button type="button" key={tab} role="tab" aria-selected={state.tab === tab} onClick={() => state.chooseTab(tab)}>
              {label}
            </button>
          ))}
        </div>
        {state.tab === 'text' ? (
          <NoteComposer state={state} canSend={canSend} fieldRef={field} />
        ) : (
          state.drawingKey !== null && (
            <DrawingComposer key={state.drawingKey} snapshot={snapshot} draftKey={state.drawingKey} send={deps.send} randomId={deps.randomId} />
          )
        )}
      </section>
      <Inbox
        snapshot={snapshot}
        reachable={partnerReachable(snapshot)}
        send={send}
        randomId={deps.randomId}
        onAnswer={state.answer}
        onDrawBack={drawBack}
      />
    </div>
  );
}
