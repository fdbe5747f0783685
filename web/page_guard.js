addEventListener("error", function (e) {
  if (document.querySelector("#note .late") && e.error instanceof SyntaxError &&
      /\/page\.js(\?|$)/.test(e.filename || "")) {
    e.preventDefault();
  }
});
