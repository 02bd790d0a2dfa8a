// Scrolls the page from script, a step a frame, back and forth, and measures
// the intervals between its frames: every requestAnimationFrame interval of
// MEASURE_MS, after WARM_MS, is posted to /frames on the page's own server,
// and /start is asked when the measured span begins (the bench notes the
// processor time then). The page's query goes with both, to name the run.
(() => {
  const WARM_MS = 1000;
  const MEASURE_MS = 10000;
  const SCROLL_STEP = 12;

  const intervalles = [];
  let debut = null;
  let precedent = null;
  let position = 0;
  let sens = 1;
  function image(maintenant) {
    if (debut === null) {
      debut = maintenant;
    }
    const ecoule = maintenant - debut;
    if (precedent !== null && ecoule > WARM_MS) {
      if (intervalles.length === 0) {
        fetch("/start" + location.search);
      }
      intervalles.push(maintenant - precedent);
    }
    precedent = maintenant;
    const bas = document.documentElement.scrollHeight - innerHeight;
    position += sens * SCROLL_STEP;
    if (position >= bas || position <= 0) {
      sens = -sens;
    }
    window.scrollTo(0, position);
    if (ecoule < WARM_MS + MEASURE_MS) {
      requestAnimationFrame(image);
    } else {
      fetch("/frames" + location.search, {method: "POST", body: JSON.stringify(intervalles)});
    }
  }
  addEventListener("load", () => requestAnimationFrame(image));
})();
