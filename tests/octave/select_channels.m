function q = select_channels(p, keep)
% SELECT_CHANNELS  The link p with only the signal channels keep (indices in
% the order of center_signal); every per-channel field is cut to them and
% the amplifier bands keep the channels of theirs that remain.
  keep = sort(keep(:).');
  band = repelem(1:p.Nband, p.Nch_per_band);
  q = p;
  q.Nch_signal = numel(keep);
  for f = {'center_signal', 'CH_BR', 'roll_off', 'PHI', 'direction_signal'}
    q.(f{1}) = p.(f{1})(keep);
  end
  for f = {'P_signal_W', 'alpha_signal', 'NF_dB', 'extra_loss'}
    q.(f{1}) = p.(f{1})(:, keep);
  end
  counts = accumarray(band(keep).', 1, [p.Nband, 1]).';
  q.Nch_per_band = counts(counts > 0);
  q.Nband = numel(q.Nch_per_band);
end
