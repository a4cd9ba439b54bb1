.pragma library

// Runs an action that may return a promise (anything with then()). `settled` runs once the action has
// finished, also when it failed; `failed` then gets the failure.
function run(action, settled, failed) {
    let result
    try {
        result = action()
    } catch (error) {
        settled()
        failed(error)
        return
    }
    if (result && typeof result.then === "function") {
        result.then(function () { settled() }, function (error) { settled(); failed(error) })
    } else {
        settled()
    }
}
