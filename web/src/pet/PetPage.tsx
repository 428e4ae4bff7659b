// The pet window: the partner's character on the desktop, its gestures, letters and badges.
import type { JSX } from 'preact';
import { useRef, useState } from 'preact/hooks';
import { MailScene } from '../characters/MailScene';
import { PetTheatre } from '../characters/PetTheatre';
import { memoView } from '../memo';
import { isLetter } from '../relay/record-rules';
import { Badges, ExitInteraction } from './Badges';
import type { Section } from './Badges';
import { useCommandRunner, useMinuteTick, usePetSnapshot, usePetStage, useWindowState } from './hooks';
import { fireAndForget, petNative } from './native';
import type { PetNative } from './native';
import { beyondDragThreshold, bubbleText, statusTagText } from './rules';
import type { ScreenPoint } from './rules';
import './pet.css';

const PRIMARY_BUTTON = 0;

// Each publish renews the snapshot; the figure and the mail scenes draw again only when what
// they are handed changed.
const Theatre = memoView(PetTheatre);
const Scene = memoView(MailScene);

type PressRecord = ScreenPoint & { started: boolean };

export type PetPageProps = { native?: Partial<PetNative> };

export function PetPage({ native: overrides }: PetPageProps) {
  // Taken once: the page's ways out do not change while it lives.
  const [native] = useState<PetNative>(() => petNative(overrides));
  const snapshot = usePetSnapshot(native);
  const { interactive, opacity } = useWindowState(native);
  useMinuteTick(native);
  const stage = usePetStage(snapshot, native);
  const press = useRef<PressRecord | null>(null);

  const { pose, caption } = stage.view();
  const now = native.clock();
  const bubble = bubbleText(caption, snapshot, now);
  const tag = statusTagText(caption, snapshot.peerProfile);
  const outbound = snapshot.outbound && isLetter(snapshot.outbound.kind) ? snapshot.outbound : null;

  const { failure, run: call } = useCommandRunner(native);
  const openSection = (section: Section) => call('open_section', { section });

  // Screen positions, so the distance stays true while the shell moves the window.
  const onPointerDown = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    if (e.button !== PRIMARY_BUTTON || !interactive) return;
    press.current = { x: e.screenX, y: e.screenY, started: false };
    // Keep the moves and the release coming even when the pointer leaves the pet.
    try {
      e.currentTarget.setPointerCapture(e.pointerId);
    } catch {
      // The pointer is already gone; its cancel or release clears the record.
    }
  };
  const onPointerMove = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    const p = press.current;
    if (!p || p.started || !beyondDragThreshold(p, { x: e.screenX, y: e.screenY })) return;
    p.started = true;
    fireAndForget(native, native.startDragging);
  };
  const onPointerUp = (e: JSX.TargetedPointerEvent<HTMLDivElement>) => {
    if (e.button !== PRIMARY_BUTTON) return;
    const p = press.current;
    press.current = null;
    if (!p || p.started) return;
    stage.poke();
    call('open_panel');
  };
  const onPointerCancel = () => {
    press.current = null;
  };
  const onContextMenu = (e: JSX.TargetedMouseEvent<HTMLDivElement>) => {
    e.preventDefault();
    press.current = null;
    call('pet_menu', { x: e.clientX, y: e.clientY });
  };

  return (
    <div
      class={interactive ? 'pet-window interactive' : 'pet-window'}
      style={{ opacity }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerCancel}
      onContextMenu={onContextMenu}
    >
      {failure ? (
        <div class="bubble" role="alert">
          {failure}
        </div>
      ) : (
        bubble && <div class="bubble">{bubble}</div>
      )}
      <Theatre pose={pose} profile={snapshot.peerProfile} timers={native.timers} />
      <Scene mode="receive" event={snapshot.delivery} now={native.clock} timers={native.timers} />
      <Scene mode="send" event={outbound} profile={snapshot.profile} now={native.clock} timers={native.timers} />
      {tag && <div class="status-tag">{tag}</div>}
      <Badges snapshot={snapshot} caption={caption} now={now} openSection={openSection} />
      {interactive && <ExitInteraction onExit={() => call('interaction', { enabled: false })} />}
    </div>
  );
}
