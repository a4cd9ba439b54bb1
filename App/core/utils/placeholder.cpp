// Filled by the date and text utilities.
