// Daily care, decorations and today's photo for an adopted pet.
import type { ControlMessage } from '../control-sender';
import { petCare, petDecorate, petPhoto } from '../relay/builders';
import type { SharedPet } from '../relay/room-records';
import { canTakePhoto, careButtons, caresBy, decorationButtons, decorationUnlocked } from './rules';

export interface CareControlsProps {
  pet: SharedPet;
  self: string;
  peerId: string | undefined;
  locked: boolean;
  send: (message: ControlMessage) => void;
}

export function CareControls({ pet, self, peerId, locked, send }: CareControlsProps) {
  const mine = caresBy(pet, self);
  const partnerCount = caresBy(pet, peerId).length;
  return (
    <>
      <div class="row pet-care">
        {careButtons.map(({ kind, label }) => {
          const done = mine.includes(kind);
          return (
            <button type="button" key={kind} data-kind={kind} disabled={locked || done} onClick={() => send(petCare(kind))}>
              {done ? `${label} ✓` : label}
            </button>
          );
        })}
      </div>
      <p class="muted">TA今天照顾了 {partnerCount} 次。5成长解锁合照，10解锁项圈，20解锁围巾。</p>
      <div class="row pet-decorations">
        {decorationButtons.map(({ decoration, label }) => (
          <button
            type="button"
            key={decoration}
            data-decoration={decoration}
            disabled={locked || !decorationUnlocked(decoration, pet.experience)}
            onClick={() => send(petDecorate(decoration))}
          >
            {label}
          </button>
        ))}
        <button type="button" disabled={locked || !canTakePhoto(pet)} onClick={() => send(petPhoto())}>
          留下今日合照
        </button>
      </div>
    </>
  );
}
