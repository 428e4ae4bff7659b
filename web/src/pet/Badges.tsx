// The badges that open the panel at a section, and the button that ends interaction.
import type { JSX } from 'preact';
import { IsolatedLine } from '../bidi';
import { localToday } from '../days/days';
import type { Snapshot } from '../relay/snapshot';
import { petTexts } from './texts';
import { dayBadgeLine, gameBadgeShown, gameBadgeText, nearestDay, taskBadgeShown, unreadLetters } from './rules';

export type Section = 'inbox' | 'room' | 'games' | 'days';

// A press here is the button's own, never the start of a drag or a click on the pet.
const keepFromPet = (e: JSX.TargetedPointerEvent<HTMLButtonElement>) => e.stopPropagation();

type BadgeProps = {
  snapshot: Snapshot;
  caption: string;
  now: number;
  openSection: (section: Section) => void;
};

export function Badges({ snapshot, caption, now, openSection }: BadgeProps) {
  const unread = unreadLetters(snapshot);
  const game = gameBadgeShown(snapshot) ? snapshot.game : undefined;
  const today = localToday(now);
  const day = nearestDay(snapshot.days, today);
  return (
    <>
      {unread > 0 && (
        <button
          type="button"
          class="envelope"
          aria-label={petTexts.envelopeLabel(unread)}
          onPointerDown={keepFromPet}
          onClick={() => openSection('inbox')}
        >
          {petTexts.envelopeGlyph}
          <b>{unread}</b>
        </button>
      )}
      {taskBadgeShown(snapshot) && (
        <button type="button" class="pet-task-badge" onPointerDown={keepFromPet} onClick={() => openSection('room')}>
          {petTexts.taskInvite}
        </button>
      )}
      {game && !caption && (
        <button type="button" class="pet-day" onPointerDown={keepFromPet} onClick={() => openSection('games')}>
          {petTexts.gameGlyph + gameBadgeText(game)}
        </button>
      )}
      {day && !caption && !game && (
        <button type="button" class="pet-day" onPointerDown={keepFromPet} onClick={() => openSection('days')}>
          <IsolatedLine line={dayBadgeLine(day, today)} />
        </button>
      )}
    </>
  );
}

export function ExitInteraction({ onExit }: { onExit: () => void }) {
  return (
    <button type="button" class="exit-interaction" onPointerDown={keepFromPet} onClick={onExit}>
      {petTexts.exitInteraction}
    </button>
  );
}
