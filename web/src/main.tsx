import { render } from 'preact';
import './styles/base.css';
import { bodyClass, chooseView, queryParam, reportStartFailure } from './boot';
import { RECORD_CHECKS_WARM_MS, loadRecordChecks } from './common/record-checks';
import { insideShell, invoke } from './shell';

// Each role loads only its own code: the hidden manager page never holds the
// views, and the pet page never holds the panel.
async function boot(): Promise<void> {
  const view = queryParam(window.location.search, 'view');
  const role = chooseView(view, insideShell);
  if (role === 'manager') {
    await import('./manager')
      .then(({ startManager }) => startManager())
      .catch((f: unknown) => reportStartFailure(f, invoke));
    return;
  }
  const cls = bodyClass(view, role);
  if (cls) document.body.className = cls;
  const root = document.getElementById('root')!;
  switch (role) {
    case 'animals': {
      const { AnimalsView } = await import('./characters/AnimalsView');
      render(<AnimalsView />, root);
      break;
    }
    case 'design': {
      const { DesignView } = await import('./characters/CharacterGallery');
      render(<DesignView avatar={queryParam(window.location.search, 'avatar') === 'cool-cat' ? 'cool-cat' : 'cloud'} />, root);
      break;
    }
    case 'pet': {
      const { PetPage } = await import('./pet');
      render(<PetPage />, root);
      break;
    }
    default: {
      const [{ UpdateBar }, { PanelPage }] = await Promise.all([import('./update'), import('./panel')]);
      render(
        <>
          <UpdateBar />
          <PanelPage />
        </>,
        root,
      );
      // The forms' checks load unasked once the start is over, so that no form waits for them.
      setTimeout(() => void loadRecordChecks(), RECORD_CHECKS_WARM_MS);
    }
  }
}

void boot();
