// The panel's header: the brand and the gear that opens the settings.

export function Header({ onGear }: { onGear: () => void }) {
  return (
    <header class="panel-header">
      <div class="brand">
        <span class="brand-mark" aria-hidden="true">
          ☁
        </span>
        <div>
          <h1>Lumoth</h1>
          <p class="subtitle">留一点温柔，在彼此的桌面。</p>
        </div>
      </div>
      <button type="button" class="icon-button" aria-label="设置" onClick={onGear}>
        ⚙
      </button>
    </header>
  );
}
