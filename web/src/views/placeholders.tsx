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

export function PetView() {
  return <div class="pet-placeholder" />;
}

export function UpdateBar() {
  return null;
}
