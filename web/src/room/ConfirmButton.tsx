// A button that asks in place before it acts. A changed context or disabled flag withdraws
// the question, so a confirmation never covers a text edited after it was asked for, and a
// lost connection takes the question away.
import { useResetOn } from '../common/reset-on';

export interface ConfirmButtonProps {
  label: string;
  message: string;
  /** The value the confirmation is about; any change returns the button to rest. */
  context?: string;
  disabled: boolean;
  onConfirm: () => void;
  /** Classes of the button at rest. */
  class?: string;
}

export function ConfirmButton({ label, message, context = '', disabled, onConfirm, class: className }: ConfirmButtonProps) {
  const [asking, setAsking] = useResetOn(JSON.stringify([context, disabled]), () => false);
  if (!asking) {
    return (
      <button type="button" class={className} disabled={disabled} onClick={() => setAsking(true)}>
        {label}
      </button>
    );
  }
  return (
    <div class="notice confirm" role="group" aria-label={`${label}确认`}>
      <p>{message}</p>
      <div class="row">
        <button
          type="button"
          class="primary"
          disabled={disabled}
          onClick={() => {
            setAsking(false);
            onConfirm();
          }}
        >
          确认
        </button>
        <button type="button" onClick={() => setAsking(false)}>
          取消
        </button>
      </div>
    </div>
  );
}
