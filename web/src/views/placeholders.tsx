// Stand-ins for views whose own modules arrive later.

export function PanelView() {
  return (
    <main>
      <section class="card">
        <div class="section-heading">
          <h2>Lumoth</h2>
          <span>伴侣面板</span>
        </div>
        <p class="muted">正在准备……</p>
      </section>
    </main>
  );
}

export function UpdateBar() {
  return null;
}

/** Starts the hidden manager page; replaced by the real manager module. */
export async function startManager(): Promise<void> {}
