function n = link_reach(gsnr_dB, required_dB)
% LINK_REACH  How many spans a link can have before the GSNR falls below a
% requirement: gsnr_dB holds the GSNR at the end of every span (a column, or
% one column per channel: then every channel must meet it), and n is the
% largest number of spans up to which every entry is at least required_dB
% (0 when the first span misses it already; numel of the column when the
% whole link meets it, so the reach may be longer than the link).
  ok = all(gsnr_dB >= required_dB, 2);
  n = find(~ok, 1) - 1;
  if isempty(n)
    n = numel(ok);
  end
end
