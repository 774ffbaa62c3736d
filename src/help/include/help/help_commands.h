#pragma once

class CommandContext;

// "&Help" > "&About": the About box, modal, on the database of the run.
void mnuAbout_Click(CommandContext& context);
