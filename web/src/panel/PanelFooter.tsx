// The footer switches: do-not-disturb, click-through and the pet's visibility.

export interface PanelFooterProps {
  connected: boolean;
  dnd: boolean;
  receive: boolean;
  interactive: boolean;
  onDnd: (value: boolean) => void;
  onInteractive: () => void;
  onToggleVisible: () => void;
}

export function PanelFooter({ connected, dnd, receive, interactive, onDnd, onInteractive, onToggleVisible }: PanelFooterProps) {
  return (
    <footer class="panel-footer">
      <label class="switch-label">
        <input
          type="checkbox"
          checked={dnd}
          disabled={!connected}
          onChange={(e) => {
            const box = e.currentTarget;
            onDnd(box.checked);
            // The box shows what the manager reports back, not the click.
            box.checked = dnd;
          }}
        />
        勿扰
      </label>
      <button type="button" class="text-button" onClick={onInteractive}>
        {interactive ? '恢复鼠标穿透' : '开启桌宠交互 / 拖动'}
      </button>
      <button type="button" class="text-button" onClick={onToggleVisible}>
        {receive ? '隐藏桌宠' : '显示桌宠'}
      </button>
    </footer>
  );
}
