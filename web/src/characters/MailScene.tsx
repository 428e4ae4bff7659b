// The mail scene: the courier carries a letter out (send) or brings new ones in (receive).
import { useEffect, useRef, useState } from 'preact/hooks';
import { Character } from './Character';
import type { CharacterOwner, MailEvent } from './inputs';
import { pageClock, pageTimers, type Clock, type Timers } from './timers';
import './scenes.css';

/** A scene shows only while its event is at most this old. */
export const MAIL_SCENE_MS = 5000;

export type MailMode = 'send' | 'receive';

/** How long an event of this age may still show: null when never. */
export function mailSceneRemaining(event: MailEvent | null | undefined, now: number): number | null {
  if (!event) return null;
  const age = now - event.at;
  if (!(age <= MAIL_SCENE_MS)) return null;
  return Math.max(0, MAIL_SCENE_MS - age);
}

export function mailCaption(mode: MailMode, event: MailEvent): string {
  if (mode === 'send') return '折好心意，交给小信使';
  const count = event.count ?? 0;
  return count > 1 ? `小信使送来心意啦 · ${count} 封` : '小信使送来心意啦';
}

export type MailSceneProps = {
  event?: MailEvent | null;
  mode: MailMode;
  profile?: CharacterOwner | null;
  now?: Clock;
  timers?: Timers;
};

export function MailScene({ event, mode, profile, now = pageClock, timers = pageTimers }: MailSceneProps) {
  const id = event?.id ?? null;
  // The id whose scene is showing; a different id reads as hidden until its own check has run.
  const [shownId, setShownId] = useState<string | null>(() =>
    mailSceneRemaining(event, now()) !== null ? id : null,
  );

  // Keyed on the event's id alone: the same event in a later snapshot, or a new clock or
  // timers object, does not restart the scene.
  const drive = useRef({ event, now, timers });
  drive.current = { event, now, timers };

  useEffect(() => {
    const { event, now, timers } = drive.current;
    const remaining = mailSceneRemaining(event, now());
    if (remaining === null || id === null) {
      setShownId(null);
      return undefined;
    }
    setShownId(id);
    const handle = timers.setTimeout(() => setShownId((s) => (s === id ? null : s)), remaining);
    return () => timers.clearTimeout(handle);
  }, [id]);

  if (!event || id === null || shownId !== id) return null;
  return (
    <div key={id} class={`mail-scene mail-${mode}`} role="status">
      {mode === 'send' && (
        <div class="posting-pet">
          <Character pose="idle" profile={profile} />
        </div>
      )}
      <Courier />
      <span class="flying-letter">{mode === 'send' ? '✉' : '♡'}</span>
      <small class="mail-caption">{mailCaption(mode, event)}</small>
    </div>
  );
}

function Courier() {
  return (
    <svg class="cupid-courier" viewBox="0 0 120 95" role="img" aria-label="爱心小信使">
      <g fill="#fff6ea" stroke="#d3b99c" stroke-width={2} stroke-linejoin="round">
        <path d="M48 36C36 22 14 20 9 32C5 42 18 50 30 48C22 56 32 64 44 54C49 50 50 43 48 36Z" />
        <path d="M72 36C84 22 106 20 111 32C115 42 102 50 90 48C98 56 88 64 76 54C71 50 70 43 72 36Z" />
      </g>
      <path d="M60 29C55 19 38 20 39 34C40 46 53 54 60 63C67 54 80 46 81 34C82 20 65 19 60 29Z" fill="#e8a5a0" />
      <g fill="#76574f">
        <circle cx={49} cy={38} r={2} />
        <circle cx={71} cy={38} r={2} />
      </g>
      <path d="M54 46Q60 51 66 46" fill="none" stroke="#76574f" stroke-width={2} stroke-linecap="round" />
      <rect x={38} y={59} width={44} height={28} rx={4} fill="#fffaf3" stroke="#c89b80" stroke-width={2} />
      <path d="M39 61L60 76L81 61" fill="none" stroke="#c89b80" stroke-width={2} stroke-linejoin="round" />
    </svg>
  );
}
